// Evaluated in the launcher's page by the test hook (body of an async function of `phase`,
// after hook_helpers.js): a player's whole visit. The page stays at the sign-in screen for
// `idleSeconds` (of hookArgs), signs the demo account in, presses PLAY and waits until the game
// has run and stopped, then reports "played". The next phase closes the window with the title
// bar's close button.
if (phase === 'after-event') {
    // Once this call has been answered, so that no call of the driver is left waiting at the exit.
    const close = document.querySelector('.titlebar-close');
    setTimeout(() => close.dispatchEvent(new MouseEvent('mousedown', { bubbles: true })), 200);
    return { closing: !!close };
}
if (phase !== 'start') return null;

keepUpdateEventFromPage();
const { idleSeconds } = JSON.parse(hookArgs);
if (!(await waitFor(() => document.getElementById('nickname'), 60000))) {
    return { screen: 'no-sign-in', body: body().slice(0, 400) };
}
const idleFrom = Date.now();
await sleep(idleSeconds * 1000);
const idled = (Date.now() - idleFrom) / 1000;

const signedIn = await signInDemo();
if (!signedIn.how) return signedIn;
const button = await waitFor(playButton, 60000);
if (!button) return { screen: 'no-play', body: body().slice(0, 400) };
button.click();
if (!(await waitFor(() => seen('game-stopped'), 240000))) {
    return { screen: 'no-game', events: window.__testEvents, body: body().slice(0, 400) };
}
await report({
    step: 'played',
    how: signedIn.how,
    idled,
    events: window.__testEvents,
    playAgain: !!(await waitFor(playButton, 20000)),
});
return { played: true };
