// Evaluated in the launcher's page by the page driver (body of an async function of `phase`):
// asks for the version over the bridge from the app page, then from a page of another origin
// loaded in the same window; each reports what it got within a few seconds.
if (phase !== 'start') return null;

// Carried into the other page as its source text, so it uses nothing from this scope.
async function probe() {
    const handlers = window.webkit.messageHandlers;
    const silence = new Promise((r) => setTimeout(() => r({ outcome: 'none' }), 3000));
    const asked = handlers.quorvane
        .postMessage({ kind: 'invoke', cmd: 'get_app_version', args: {} })
        .then(
            // The launcher answers with text; WebKit's own reply to a dropped message is empty.
            (answer) =>
                typeof answer === 'string' ? { outcome: 'answer', answer } : { outcome: 'empty' },
            (e) => ({ outcome: 'rejected', error: String(e) }),
        );
    const result = await Promise.race([asked, silence]);
    await handlers.quorvane_test.postMessage({
        op: 'report',
        value: { origin: location.origin, ...result },
    });
}

await probe();
const html = `<!doctype html><title>foreign</title><script>(${probe.toString()})();</` + 'script>';
await window.webkit.messageHandlers.quorvane_test.postMessage({
    op: 'load-foreign',
    html,
    base: 'https://foreign.invalid/',
});
return 'foreign page loading';
