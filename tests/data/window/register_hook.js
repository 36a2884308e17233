// Evaluated in the launcher's page by the test hook (body of an async function of `phase`,
// after hook_helpers.js): registers a new account from the sign-in screen, sees the
// verification screen, presses "I verified" until the stand-in site reports the address
// confirmed (the test confirms it), then signs the new account in.
if (phase !== 'start') return {};
keepUpdateEventFromPage();
const out = {};
// The static splash over the page goes once the first render has been painted.
out.splashGone = Boolean(await waitFor(() => !document.getElementById('boot-splash'), 20000));
if (!(await waitFor(() => document.getElementById('nickname') && buttonWith('Зарегистрироваться'), 60000))) {
    return { failed: 'no sign-in screen', body: body().slice(0, 400) };
}
buttonWith('Зарегистрироваться').click();
if (!(await waitFor(() => document.getElementById('passwordConfirm'), 10000))) {
    return { failed: 'no registration screen', body: body().slice(0, 400) };
}
setValue(document.getElementById('nickname'), ' newpilot ');
setValue(document.getElementById('email'), 'New.Pilot@Example.org');
setValue(document.getElementById('password'), 'flight123');
setValue(document.getElementById('passwordConfirm'), 'flight123');
out.availability = Boolean(await waitFor(() => body().includes('Никнейм свободен') && body().includes('Email свободен'), 10000));
document.getElementById('nickname').form.requestSubmit();

if (!(await waitFor(() => body().includes('Подтвердите почту'), 20000))) {
    return { ...out, failed: 'no verification screen', body: body().slice(0, 600) };
}
out.verifyScreen = body();
// Not confirmed yet: the delivery state of the letter is shown.
buttonWith('Я подтвердил').click();
const info = () => document.querySelector('.info-box')?.textContent ?? '';
out.firstInfo = await waitFor(() => info(), 20000);
// The test confirms the address in the stand-in once it has seen this first check.
const confirmed = await waitFor(() => {
    if (info().includes('Почта подтверждена')) return info();
    const check = buttonWith('Я подтвердил');
    if (check && !check.disabled && Math.random() < 0.2) check.click();
    return null;
}, 60000);
if (!confirmed) return { ...out, failed: 'never confirmed', body: body().slice(0, 600) };
out.confirmedInfo = confirmed;

// Back on the sign-in screen: sign the new account in.
if (!(await waitFor(() => document.getElementById('password') && !document.getElementById('passwordConfirm'), 10000))) {
    return { ...out, failed: 'no sign-in screen after confirming', body: body().slice(0, 400) };
}
setValue(document.getElementById('nickname'), 'newpilot');
setValue(document.getElementById('password'), 'flight123');
document.getElementById('nickname').form.requestSubmit();
const home = await waitFor(() => document.querySelector('[data-testid="home-screen"]'), 60000);
if (!home) return { ...out, failed: 'no home screen', body: body().slice(0, 600) };
out.home = home.innerText;
// Give the page's after-sign-in calls (device report, administrator check) time to land.
await sleep(1500);
out.adminButton = Boolean(document.querySelector('[aria-label="Админ-панель"]'));
return out;
