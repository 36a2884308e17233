// Evaluated in the launcher's page by the test hook (body of an async function of `phase`,
// after hook_helpers.js): signs the demo account in from the sign-in screen, or finds the home
// screen of a restored session, and reports which.
if (phase === 'start') {
    keepUpdateEventFromPage();
    const signedIn = await signInDemo();
    if (!signedIn.how) return signedIn;
    const text = homeScreen().innerText;
    // The static splash over the page goes once the first render has been painted.
    await waitFor(() => !document.getElementById('boot-splash'), 20000);
    await sleep(800);
    return { screen: 'home', how: signedIn.how, text, splashGone: !document.getElementById('boot-splash') };
}
return { events: window.__testEvents || [] };
