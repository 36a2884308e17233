// Run in the launcher's page by the test build's page driver, after the window tests' helpers
// (tests/data/window/hook_helpers.js, joined by run.sh).
// "start": keeps the driver's synthetic "launcher-update-progress" from the page (it would put the
// update screen over the home screen), answers once the page has drawn (two animation frames after
// its load) and once the home screen is shown.
// "after-focus" (a second start of the launcher): hands the page an update that is checking, as a
// self-update would, and answers once the update screen is shown.
const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
if (phase === 'start') {
    keepUpdateEventFromPage();
    await frames();
    const painted = Math.round(performance.timeOrigin + performance.now());
    const home = await waitFor(homeScreen, 60000);
    return { painted, home: home !== null, focused: document.hasFocus() };
}
if (phase === 'after-focus') {
    deliverToPage('launcher-update-progress', { phase: 'check', percent: 0, message: 'bench' });
    const shown = await waitFor(() => document.querySelector('.update-screen'), 10000);
    return { update: shown !== null, focused: document.hasFocus() };
}
return null;
