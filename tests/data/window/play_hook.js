// Evaluated in the launcher's page by the test hook (body of an async function of `phase`,
// after hook_helpers.js): signs the demo account in (or finds the restored session), presses
// PLAY and reports what the page shows on the way: "progress" (the deploy panel), "running"
// (after "game-running"), then either "stopped" (after "game-stopped", the PLAY button back) or
// "crash" (the crash panel).

if (phase !== 'start') return null;

keepUpdateEventFromPage();

const signedIn = await signInDemo();
if (!signedIn.how) return signedIn;
const how = signedIn.how;
await waitFor(() => !document.getElementById('boot-splash'), 20000);

const button = await waitFor(playButton, 60000);
if (!button) return { how, screen: 'no-play', body: document.body.innerText.slice(0, 400) };
button.click();

const panel = await waitFor(() => document.querySelector('[data-testid="deploy-progress"]'), 60000);
await report({ step: 'progress', shown: !!panel, text: panel ? panel.innerText : '' });
if (!(await waitFor(() => seen('game-running'), 170000))) {
    return { how, screen: 'no-game', events: window.__testEvents, body: document.body.innerText.slice(0, 400) };
}
await report({ step: 'running', events: window.__testEvents });
if (!(await waitFor(() => seen('game-stopped'), 170000))) return { how, screen: 'never-stopped' };
const crashLog = await waitFor(() => document.querySelector('[data-testid="crash-log"]'), 3000);
if (crashLog) {
    await report({ step: 'crash', log: crashLog.innerText, events: window.__testEvents });
} else {
    await report({ step: 'stopped', playAgain: !!(await waitFor(playButton, 20000)), events: window.__testEvents });
}
return { how, done: true };
