// Evaluated in the launcher's page by the test hook (body of an async function of `phase`).
const bridge = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quorvane;
const call = async (message) => JSON.parse(await bridge.postMessage(message));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

if (phase === 'start') {
    // Stand between the native side and whatever entry point the page installs, recording each
    // event and handing it on to the page's listeners.
    let pageSink = window.__QUORVANE_EVENT__;
    window.__testEvents = [];
    Object.defineProperty(window, '__QUORVANE_EVENT__', {
        configurable: true,
        get: () => (name, payload) => {
            window.__testEvents.push({ name, payload, toPage: typeof pageSink === 'function' });
            if (pageSink) pageSink(name, payload);
        },
        set: (fn) => {
            pageSink = fn;
        },
    });
    for (let i = 0; i < 100 && typeof pageSink !== 'function'; i++) await sleep(100);
    let evalBlocked = false;
    try {
        eval('1');
    } catch (e) {
        evalBlocked = true;
    }
    return {
        origin: window.location.origin,
        pageSinkInstalled: typeof pageSink === 'function',
        version: await call({ kind: 'invoke', cmd: 'get_app_version', args: {} }),
        unknown: await call({ kind: 'invoke', cmd: 'Get_app_version', args: {} }),
        refused: await call({ kind: 'invoke', cmd: 'set_ram_gb', args: { ramGb: 4.5 } }),
        task: await call({ kind: 'invoke', cmd: 'account_verification_status', args: {} }),
        badWindowOp: await call({ kind: 'window', op: 'maximize' }),
        innerWidth: window.innerWidth,
        rendering: document.documentElement.dataset.rendering,
        innerHeight: window.innerHeight,
        evalBlocked,
    };
}
if (phase === 'after-event') {
    // Let the page finish its boot before the screenshot.
    for (let i = 0; i < 100 && document.getElementById('boot-splash'); i++) await sleep(100);
    await sleep(500);
    return { events: window.__testEvents, splashGone: !document.getElementById('boot-splash') };
}
if (phase === 'after-focus') {
    return { minimize: await call({ kind: 'window', op: 'minimize' }) };
}
return null;
