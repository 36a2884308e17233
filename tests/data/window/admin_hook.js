// Evaluated in the launcher's page by the test hook (body of an async function of `phase`,
// after hook_helpers.js): signs the demo administrator in, opens the administration panel,
// reads the sessions tab, bans "steve" and edits the news item "Сезон 3 открыт".
if (phase !== 'start') return {};
keepUpdateEventFromPage();

const out = {};
// The static splash over the page goes once the first render has been painted.
out.splashGone = Boolean(await waitFor(() => !document.getElementById('boot-splash'), 20000));
if (!(await waitFor(() => document.getElementById('nickname'), 60000))) {
    return { failed: 'no sign-in screen', body: body().slice(0, 400) };
}
setValue(document.getElementById('nickname'), 'demo');
setValue(document.getElementById('password'), 'demo');
document.getElementById('nickname').form.requestSubmit();
if (!(await waitFor(() => document.querySelector('[data-testid="home-screen"]'), 60000))) {
    return { failed: 'no home screen', body: body().slice(0, 400) };
}
const adminButton = await waitFor(() => document.querySelector('[aria-label="Админ-панель"]'), 20000);
if (!adminButton) return { failed: 'no admin button', body: body().slice(0, 400) };
adminButton.click();
const panel = await waitFor(() => document.querySelector('[data-testid="admin-panel"]'), 10000);
if (!panel) return { failed: 'no admin panel', body: body().slice(0, 400) };
// The overview's counters come from the site.
out.overview = await waitFor(() => (/\b3\b/.test(panel.innerText) ? panel.innerText : null), 10000);

buttonWith('Сессии').click();
const sessionsTable = await waitFor(() => document.querySelector('[data-session]') && document.querySelector('.admin-table'), 10000);
out.sessions = sessionsTable ? sessionsTable.innerText : null;

buttonWith('Пользователи').click();
const banToggle = () => document.querySelector('[aria-label="Бан steve"]');
if (!(await waitFor(banToggle, 10000))) return { ...out, failed: 'no users table', body: body().slice(0, 600) };
out.banBefore = banToggle().textContent.trim();
banToggle().click();
out.banAfter = await waitFor(() => (banToggle()?.textContent.trim() === 'ON' ? 'ON' : null), 10000);

buttonWith('Новости').click();
const edit = await waitFor(() => document.querySelector('[aria-label="Сезон 3 открыт"]'), 10000);
if (!edit) return { ...out, failed: 'no news list', body: body().slice(0, 600) };
edit.click();
const title = await waitFor(() => document.querySelector('[data-testid="news-editor"] [aria-label="Заголовок"]'), 5000);
if (!title) return { ...out, failed: 'no news editor', body: body().slice(0, 600) };
setValue(title, 'Сезон 3 открыт: карта обновлена');
setValue(document.querySelector('[data-testid="news-editor"] textarea'), 'Новая карта и ярмарка.');
buttonWith('Сохранить').click();
out.newsAfter = await waitFor(() => {
    const editorGone = !document.querySelector('[data-testid="news-editor"]');
    const text = document.querySelector('.news-list')?.innerText ?? '';
    return editorGone && text.includes('Сезон 3 открыт: карта обновлена') ? text : null;
}, 10000);
out.error = document.querySelector('.admin-tab [role="alert"]')?.textContent ?? '';
return out;
