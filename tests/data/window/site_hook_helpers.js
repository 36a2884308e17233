// Helpers put before the body of register_hook.js and admin_hook.js (the test joins the files):
// waiting for the page, typing into its inputs, finding buttons by their text.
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
// update screen over the flow under test, so it is kept from the page.
const keepUpdateEventFromPage = () => {
    let pageSink = window.__QUORVANE_EVENT__;
    Object.defineProperty(window, '__QUORVANE_EVENT__', {
        configurable: true,
        get: () => (name, payload) => {
            if (name !== 'launcher-update-progress' && pageSink) pageSink(name, payload);
        },
        set: (fn) => {
            pageSink = fn;
        },
    });
};
