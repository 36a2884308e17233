// Evaluated in the launcher's page by the page driver (body of an async function of `phase`):
// the page tries to leave its origin in several ways and reports where it is afterwards.
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

if (phase !== 'start') return null;
const tried = ['https://foreign.invalid/', 'quorvane://evil/', 'data:text/html,<p>x</p>'];
for (const target of tried) {
    location.href = target;
    await sleep(700);
}
const opened = window.open('https://foreign.invalid/');
return { origin: location.origin, href: location.href, opened: opened !== null };
