// Evaluated in the launcher's page by the page driver (body of an async function of `phase`):
// while native threads emit events for a while, the page keeps thousands of bridge calls in
// flight, then reports what came back.
const bridge = window.webkit.messageHandlers.quorvane;
const driver = window.webkit.messageHandlers.quorvane_test;
const call = async (message) => JSON.parse(await bridge.postMessage(message));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

if (phase !== 'start') return null;

// Count the storm's events on their way to the page's own sink.
let pageSink = window.__QUORVANE_EVENT__;
let received = 0;
Object.defineProperty(window, '__QUORVANE_EVENT__', {
    configurable: true,
    get: () => (name, payload) => {
        if (name === 'deploy-progress' && payload && payload.phase === 'storm') {
            received++;
            return;
        }
        if (pageSink) pageSink(name, payload);
    },
    set: (fn) => {
        pageSink = fn;
    },
});

// Each kind of call with the answer it must get: at once, refused, unknown, and a task.
const kinds = [
    [{ kind: 'invoke', cmd: 'get_app_version', args: {} }, (a) => a.ok === '0.1.113'],
    [{ kind: 'invoke', cmd: 'get_memory_limits', args: {} }, (a) => typeof a.ok?.total_gb === 'number'],
    [{ kind: 'invoke', cmd: 'set_ram_gb', args: { ramGb: 'x' } }, (a) => typeof a.error === 'string'],
    [{ kind: 'invoke', cmd: 'no_such_command', args: {} }, (a) => a.error === 'command no_such_command not found'],
    [{ kind: 'invoke', cmd: 'gravit_get_session', args: {} }, (a) => 'ok' in a],
];

const seconds = JSON.parse(hookArgs || '{}').seconds ?? 60;
const storm = driver.postMessage({ op: 'emit-storm', threads: 4, seconds });
let stormDone = false;
storm.then(() => (stormDone = true));

let calls = 0;
let wrong = [];
while (!stormDone) {
    const batch = [];
    for (let i = 0; i < 100; i++) {
        const [message, check] = kinds[(calls + i) % kinds.length];
        batch.push(
            call(message).then(
                (answer) => check(answer) || wrong.push({ message, answer }),
                (e) => wrong.push({ message, error: String(e) }),
            ),
        );
    }
    await Promise.all(batch);
    calls += batch.length;
    await sleep(0);
}
const { emitted } = await storm;
// Events already posted to the main loop may still be on their way.
for (let i = 0; i < 200 && received < emitted; i++) await sleep(50);
return { calls, wrong: wrong.slice(0, 5), wrongCount: wrong.length, emitted, received };
