// Evaluated in the launcher's page by the test hook (body of an async function of `phase`,
// after hook_helpers.js): waits on the sign-in screen until the test watches the window
// ("ready"), signs the demo account in, and reports once the home screen has been up for a while
// ("home").

if (phase !== 'start') return null;
keepUpdateEventFromPage();
const nickname = await waitFor(() => document.getElementById('nickname'), 60000);
if (!nickname) return { screen: 'none', body: body().slice(0, 400) };
await waitFor(() => !document.getElementById('boot-splash'), 20000);
await sleep(1000);
await report({ step: 'ready' });
await sleep(700);
setValue(nickname, 'demo');
setValue(document.getElementById('password'), 'demo');
nickname.form.requestSubmit();
if (!(await waitFor(homeScreen, 60000))) return { screen: 'login', body: body().slice(0, 400) };
await sleep(2500);
await report({ step: 'home' });
return { home: true };
