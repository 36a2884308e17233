// Evaluated in the launcher's page by the test hook (body of an async function of `phase`):
// signs the demo account in from the sign-in screen, or finds the home screen of a restored
// session, and reports which.
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const waitFor = async (find, ms) => {
    for (let waited = 0; waited < ms; waited += 100) {
        const found = find();
        if (found) return found;
        await sleep(100);
    }
    return null;
};

if (phase === 'start') {
    // The hook itself emits a synthetic "launcher-update-progress" after this phase; it would put
    // the update screen over the flow under test, so it is kept from the page.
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

    const home = () => document.querySelector('[data-testid="home-screen"]');
    const screen = await waitFor(() => home() || document.getElementById('nickname'), 60000);
    if (!screen) return { screen: 'none', body: document.body.innerText.slice(0, 400) };
    // The static splash over the page goes once the first render has been painted.
    const settled = async () => {
        await waitFor(() => !document.getElementById('boot-splash'), 20000);
        await sleep(800);
        return !document.getElementById('boot-splash');
    };
    if (screen === home()) {
        return { screen: 'home', how: 'restored', text: home().innerText, splashGone: await settled() };
    }

    const setValue = (el, value) => {
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(el, value);
        el.dispatchEvent(new Event('input', { bubbles: true }));
    };
    setValue(document.getElementById('nickname'), 'demo');
    setValue(document.getElementById('password'), 'demo');
    document.getElementById('nickname').form.requestSubmit();
    const arrived = await waitFor(home, 60000);
    if (!arrived) return { screen: 'login', body: document.body.innerText.slice(0, 400) };
    return { screen: 'home', how: 'signed-in', text: home().innerText, splashGone: await settled() };
}
return { events: window.__testEvents || [] };
