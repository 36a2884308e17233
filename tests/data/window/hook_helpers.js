// Helpers put before the body of a page driver (the test joins the files, see hook_with_helpers in
// tests/window/launcher_process.hpp): waiting for the page, typing into its inputs, finding
// buttons by their text, watching the events, signing the demo account in, finding PLAY,
// reporting a step.
// Tells the test where the page is; the test reads these as they come.
const report = (value) =>
    window.webkit.messageHandlers.quorvane_test.postMessage({ op: 'report', value });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const waitFor = async (find, ms) => {
    for (let waited = 0; waited < ms; waited += 100) {
        const found = find();
        if (found) return found;
        await sleep(100);
    }
    return null;
};
const setValue = (el, value) => {
    const proto = el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
    Object.getOwnPropertyDescriptor(proto, 'value').set.call(el, value);
    el.dispatchEvent(new Event('input', { bubbles: true }));
};
const buttonWith = (text) => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === text);
const body = () => document.body.innerText;
// The hook emits a synthetic "launcher-update-progress" after its first phase; it would put the
// update screen over the flow under test, so it is kept from the page. Every event's name is
// noted in `window.__testEvents`; `deliverToPage` (in any later phase too) still hands an event to
// the page itself.
const keepUpdateEventFromPage = () => {
    const sink = { page: window.__QUORVANE_EVENT__ };
    window.__testSink = sink;
    window.__testEvents = [];
    Object.defineProperty(window, '__QUORVANE_EVENT__', {
        configurable: true,
        get: () => (name, payload) => {
            window.__testEvents.push(name);
            if (name !== 'launcher-update-progress' && sink.page) sink.page(name, payload);
        },
        set: (fn) => {
            sink.page = fn;
        },
    });
};
const deliverToPage = (name, payload) => window.__testSink?.page?.(name, payload);
const seen = (name) => window.__testEvents.includes(name);
const homeScreen = () => document.querySelector('[data-testid="home-screen"]');
// Finds the home screen of a restored session, or signs the demo account in from the sign-in
// screen: `{ how: 'restored' | 'signed-in' }`, else the screen it stopped at and the page's text.
const signInDemo = async () => {
    const screen = await waitFor(() => homeScreen() || document.getElementById('nickname'), 60000);
    if (!screen) return { screen: 'none', body: body().slice(0, 400) };
    if (screen === homeScreen()) return { how: 'restored' };
    setValue(document.getElementById('nickname'), 'demo');
    setValue(document.getElementById('password'), 'demo');
    document.getElementById('nickname').form.requestSubmit();
    if (!(await waitFor(homeScreen, 60000))) return { screen: 'login', body: body().slice(0, 400) };
    return { how: 'signed-in' };
};
// The PLAY button once it can be pressed.
const playButton = () => {
    const button = document.querySelector('[data-testid="play-button"]');
    return button && !button.disabled ? button : null;
};
