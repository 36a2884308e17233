// Evaluated in the launcher's page by the test hook (body of an async function of `phase`):
// signs the demo account in (or finds the restored session), presses PLAY and reports what the
// page shows on the way: "progress" (the deploy panel), "running" (after "game-running"), then
// either "stopped" (after "game-stopped", the PLAY button back) or "crash" (the crash panel).
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const waitFor = async (find, ms) => {
    for (let waited = 0; waited < ms; waited += 100) {
        const found = find();
        if (found) return found;
        await sleep(100);
    }
    return null;
};
const report = (value) =>
    window.webkit.messageHandlers.quorvane_test.postMessage({ op: 'report', value });

if (phase !== 'start') return null;

// The hook itself emits a synthetic "launcher-update-progress" after this phase; it would put the
// update screen over the flow under test, so it is kept from the page.
let pageSink = window.__QUORVANE_EVENT__;
window.__testEvents = [];
Object.defineProperty(window, '__QUORVANE_EVENT__', {
    configurable: true,
    get: () => (name, payload) => {
        window.__testEvents.push(name);
        if (name !== 'launcher-update-progress' && pageSink) pageSink(name, payload);
    },
    set: (fn) => {
        pageSink = fn;
    },
});
const seen = (name) => window.__testEvents.includes(name);

const home = () => document.querySelector('[data-testid="home-screen"]');
const screen = await waitFor(() => home() || document.getElementById('nickname'), 60000);
if (!screen) return { screen: 'none', body: document.body.innerText.slice(0, 400) };
let how = 'restored';
if (screen !== home()) {
    const setValue = (el, value) => {
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(el, value);
        el.dispatchEvent(new Event('input', { bubbles: true }));
    };
    setValue(document.getElementById('nickname'), 'demo');
    setValue(document.getElementById('password'), 'demo');
    document.getElementById('nickname').form.requestSubmit();
    if (!(await waitFor(home, 60000))) return { screen: 'login', body: document.body.innerText.slice(0, 400) };
    how = 'signed-in';
}
await waitFor(() => !document.getElementById('boot-splash'), 20000);

const play = () => {
    const button = document.querySelector('[data-testid="play-button"]');
    return button && !button.disabled ? button : null;
};
const button = await waitFor(play, 60000);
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
    await report({ step: 'stopped', playAgain: !!(await waitFor(play, 20000)), events: window.__testEvents });
}
return { how, done: true };
