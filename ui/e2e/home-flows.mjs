// Flows of the signed-in player: home screen, launch and its failures, dialogs, key bindings, admin.
import { baseScenario, buttonsStay, calls, expectText, SESSION, splashGone } from './flows.mjs';

const PROFILE = { uuid: 'prof-main', title: 'Quorvane Main', version: '1.20.1' };
const STATUS = { online: true, game_online: true, players: 37, max_players: 200, ping_ms: 42, tps: 20, version: '1.20.1', region: 'EU' };
const CRASH_LOG = [
    '[12:01:04] [main/INFO]: Loading Minecraft 1.20.1 with Forge 47.2.0',
    '[12:01:09] [Render thread/INFO]: Setting user: Steve',
    '[12:01:15] [Render thread/ERROR]: Failed to load mod tacz: missing dependency',
    '[12:01:15] [Render thread/FATAL]: Crash report saved to crash-reports/crash-2024-05-02.txt',
].join('\n');

function homeScenario(locale, overrides = {}) {
    return baseScenario(locale, {
        gravit_restore_session: { ok: { ...SESSION } },
        gravit_get_server_status: { ok: STATUS },
        gravit_get_profiles: { ok: [PROFILE] },
        gravit_is_game_running: { ok: false },
        profile_get_avatar_data: { ok: null },
        admin_get_me: { ok: { is_admin: false, username: 'Steve' } },
        discord_set_presence: { ok: null },
        ...overrides,
    });
}

const emit = (page, name, payload = null) => page.evaluate(([n, p]) => window.__QUORVANE_EVENT__(n, p), [name, payload]);
const release = async (page, cmd) => {
    await page.waitForFunction((c) => window.__mockHeldCount(c) > 0, cmd);
    await page.evaluate((c) => window.__mockRelease(c), cmd);
};
const playButton = (page) => page.getByTestId('play-button');

async function playLabel(page, text) {
    await page.getByTestId('play-button').filter({ hasText: text }).waitFor({ timeout: 5000 });
}

async function waitForHome(page, t) {
    await page.getByTestId('home-screen').waitFor();
    await splashGone(page);
    await expectText(page, t('online'));
    // Let the entrance animations settle before a screenshot.
    await page.waitForTimeout(700);
}

function check(cond, message) {
    if (!cond) throw new Error(message);
}

export const homeFlows = [
    {
        name: 'home-play',
        scenario: (l) => homeScenario(l, { gravit_deploy: { ok: null, hold: true } }),
        async run({ page, t, shot }) {
            await waitForHome(page, t);
            await expectText(page, '37');
            await expectText(page, `42 ${t('msUnit')}`);
            await playLabel(page, t('play'));
            await shot('home');

            await playButton(page).click();
            await playLabel(page, t('launching'));
            await expectText(page, t('syncing'));
            await emit(page, 'deploy-progress', { phase: 'update_client', file: 'mods/tacz-1.20.1-1.0.3.jar', current: 0, total: 0, speed_bps: 0, percent: 0 });
            await expectText(page, t('phaseUpdateClient'));
            await emit(page, 'deploy-progress', {
                phase: 'download',
                file: 'libraries/net/minecraftforge/forge/1.20.1-47.2.0/forge-1.20.1-47.2.0-universal.jar',
                current: 402653184,
                total: 1073741824,
                speed_bps: 2621440,
                percent: 37.5,
            });
            await expectText(page, '38%');
            await expectText(page, '384.00 MB / 1.00 GB');
            await expectText(page, '640.00 MB');
            await expectText(page, '2.50 MB/s');
            await page.waitForTimeout(400);
            await shot('progress');

            // The game may report itself running before the deploy answers; the label waits for the answer.
            await emit(page, 'game-running', 4242);
            await playLabel(page, t('launching'));
            await release(page, 'gravit_deploy');
            await playLabel(page, t('playing'));
            check(await playButton(page).isDisabled(), 'PLAY must be disabled in game');
            await shot('in-game');

            await emit(page, 'game-stopped');
            await playLabel(page, t('play'));
            check(await playButton(page).isEnabled(), 'PLAY must be enabled after the game stopped');

            const deploy = await calls(page, 'gravit_deploy');
            check(deploy.length === 1, `deploy calls ${deploy.length}`);
            check(
                JSON.stringify(deploy[0]) === JSON.stringify({ profileUuid: 'prof-main', ramMb: 8192, skipDiskCheck: false }),
                `deploy args ${JSON.stringify(deploy[0])}`,
            );
            const kinds = (await calls(page, 'discord_set_presence')).map((a) => a.kind);
            check(kinds.includes('launching') && kinds.includes('in_game') && kinds.at(-1) === 'in_launcher', `presence ${kinds}`);
            check(!kinds.includes('idle'), 'presence must never be idle');
        },
    },
    {
        name: 'home-crash',
        scenario: (l) => homeScenario(l, { gravit_is_game_running: { ok: true }, gravit_deploy: { ok: null, hold: true } }),
        async run({ page, t, shot }) {
            await waitForHome(page, t);
            await playLabel(page, t('playing'));

            // A join failure while the game runs: shown with its hint, but repair stays off while in game.
            await emit(page, 'game-connect-error', { log_tail: 'io.netty: connection reset', hint: 'failed to log in' });
            const panel = page.getByTestId('launch-error');
            await panel.getByText(t('launchErrJoinLoginTitle')).waitFor();
            check(await panel.getByRole('button', { name: t('launchErrActionRepair') }).isDisabled(), 'repair must be off while in game');

            await emit(page, 'game-crashed', { exit_code: 1, ran_seconds: 17, log_tail: CRASH_LOG });
            await expectText(page, t('crashTitle'));
            await expectText(page, t('crashBody', { seconds: '17', code: '1' }));
            await page.getByTestId('crash-log').getByText('Crash report saved', { exact: false }).waitFor();
            await playLabel(page, t('play'));
            await page.waitForTimeout(400);
            await shot('crash');

            await page.getByRole('button', { name: t('crashRetry') }).click();
            await playLabel(page, t('launching'));
            check(!(await page.getByText(t('crashTitle'), { exact: true }).isVisible()), 'crash dialog must close on retry');
            await release(page, 'gravit_deploy');
            await playLabel(page, t('playing'));
        },
    },
    {
        name: 'launch-error',
        scenario: (l) =>
            homeScenario(l, {
                gravit_deploy: { error: 'Launch: Библиотеки клиента не загружены. Нажмите «Починить».' },
                gravit_repair: { ok: null, hold: true },
            }),
        async run({ page, t, shot }) {
            await waitForHome(page, t);
            await playButton(page).click();
            const panel = page.getByTestId('launch-error');
            await panel.getByText(t('launchErrFilesTitle')).waitFor();
            await panel.getByText(t('opsFault')).waitFor();
            const buttons = await panel.getByRole('button').allInnerTexts();
            check(
                JSON.stringify(buttons.map((b) => b.trim())) === JSON.stringify([t('launchErrActionRepair'), t('launchErrActionRetry')]),
                `actions ${buttons}`,
            );
            await playLabel(page, t('play'));
            await shot('panel');

            await panel.getByRole('button', { name: t('launchErrActionRepair') }).click();
            await playLabel(page, t('repairRunning'));
            check((await page.getByTestId('launch-error').count()) === 0, 'repair must clear the panel');
            await shot('repairing');
            await release(page, 'gravit_repair');
            await playLabel(page, t('play'));
            const repair = await calls(page, 'gravit_repair');
            check(repair.length === 1 && repair[0].profileUuid === 'prof-main', `repair ${JSON.stringify(repair)}`);
        },
    },
    {
        name: 'launch-disk-space',
        scenario: (l) =>
            homeScenario(l, {
                gravit_deploy: {
                    byArg: {
                        key: 'skipDiskCheck',
                        cases: {
                            false: { error: 'Launch: DISK_SPACE_INSUFFICIENT|free=1073741824|needed=5368709120' },
                            true: { error: 'WebSocket: Launcher handshake failed after 3 attempts: Request timeout' },
                        },
                    },
                },
            }),
        async run({ page, t, shot }) {
            await waitForHome(page, t);
            await playButton(page).click();
            await expectText(page, t('diskSpaceBody', { free: '1.00 GB', needed: '5.00 GB' }));
            check((await page.getByTestId('launch-error').count()) === 0, 'no error panel under the disk dialog');
            await page.waitForTimeout(400);
            await shot('dialog');
            await page.getByRole('button', { name: t('diskSpaceContinue') }).click();
            const panel = page.getByTestId('launch-error');
            await panel.getByText(t('launchErrNetworkTitle')).waitFor();
            const sent = (await calls(page, 'gravit_deploy')).map((a) => a.skipDiskCheck);
            check(JSON.stringify(sent) === '[false,true]', `skipDiskCheck ${sent}`);
            await shot('network');
        },
    },
    {
        name: 'home-dialogs',
        scenario: (l) =>
            homeScenario(l, {
                gravit_repair: { ok: null, hold: true },
                profile_get_avatar_data: { ok: null },
            }),
        async run({ page, t, shot }) {
            await waitForHome(page, t);
            await page.getByRole('button', { name: t('profileOpen') }).click();
            await expectText(page, t('balanceLine', { balance: '0' }));
            await expectText(page, t('profileStatExtractionsions'));
            await page.waitForTimeout(400);
            await shot('profile-stats');
            await page.getByRole('tab', { name: t('profileTabInventory') }).click();
            await expectText(page, t('profileInventoryTitle'));
            check((await page.locator('.inventory-slot').count()) === 24, 'inventory slots');
            await shot('profile-inventory');
            await page.keyboard.press('Escape');
            await page.getByText(t('profileInventoryTitle')).waitFor({ state: 'detached' });

            // The gear's hint shows on hover and stays with its button: under the dialog it opens.
            const gear = page.getByRole('button', { name: t('settings'), exact: true });
            await gear.hover();
            await page.screenshot();
            await page.waitForTimeout(700);
            const hint = await gear.evaluate((el) => {
                const style = getComputedStyle(el, '::after');
                const box = el.getBoundingClientRect();
                return { text: style.content, opacity: style.opacity, x: box.left + box.width / 2, y: box.bottom + 6 + parseFloat(style.height) / 2 };
            });
            check(hint.text === JSON.stringify(t('settings')) && hint.opacity === '1', `gear hint ${JSON.stringify(hint)}`);
            await shot('gear-hint');
            await gear.click();
            await expectText(page, t('settingsSubtitle'));
            const above = await page.evaluate(([x, y]) => document.elementFromPoint(x, y)?.closest('.modal-layer') !== null, [hint.x, hint.y]);
            check(above, 'the dialog must cover the gear hint');
            await expectText(page, `${t('settingsQuickJoinHint')} (play.quorvane.localhost:25565)`);
            await page.getByRole('slider', { name: t('settingsMemory') }).fill('10');
            await page.getByRole('button', { name: `12 ${t('gbUnit')}` }).click();
            const ram = (await calls(page, 'set_ram_gb')).map((a) => a.ramGb);
            check(JSON.stringify(ram) === '[10,12]', `set_ram_gb ${ram}`);
            await page.waitForTimeout(400);
            await shot('settings');

            await page.getByRole('button', { name: t('repairAction') }).click();
            await emit(page, 'deploy-progress', { phase: 'update_assets', file: 'assets/objects/3f/3f2a…', current: 52428800, total: 209715200, speed_bps: 10485760, percent: 25 });
            await expectText(page, t('phaseUpdateAssets'));
            // The progress comes into view by itself, above the dialog's footer (measured once its
            // entrance has played: the headless browser starts animations with a drawn frame).
            await page.screenshot();
            await page.waitForTimeout(500);
            const seen = await page.evaluate(() => {
                const body = document.querySelector('.settings-body').getBoundingClientRect();
                const foot = document.querySelector('.settings-foot').getBoundingClientRect();
                const panel = document.querySelector('.settings-body [data-testid="deploy-progress"]').getBoundingClientRect();
                return { top: panel.top >= body.top - 0.5, bottom: panel.bottom <= Math.min(body.bottom, foot.top) + 0.5, panel: [panel.top, panel.bottom], body: [body.top, body.bottom] };
            });
            check(seen.top && seen.bottom, `repair progress out of view ${JSON.stringify(seen)}`);
            await shot('settings-repair');
            await release(page, 'gravit_repair');
            await expectText(page, t('repairOk'));
            await page.getByRole('button', { name: t('settingsDone') }).click();
            await page.getByText(t('settingsSubtitle')).waitFor({ state: 'detached' });

            await page.getByRole('button', { name: t('navShop') }).click();
            await expectText(page, t('comingSoonBody'));
            await page.waitForTimeout(500);
            await shot('coming-soon');
        },
    },
    {
        name: 'keybinds-edit',
        scenario: (l) =>
            homeScenario(l, {
                keybinds_get: { ok: { 'key_key.parcool.Enable': 'key.keyboard.p:CONTROL', 'key_key.custom.emote': 'key.keyboard.j', 'key_key.chat': 'key.keyboard.y' } },
                keybinds_set: { ok: null },
            }),
        async run({ page, t, shot }) {
            await waitForHome(page, t);
            await page.getByRole('button', { name: t('navControls') }).click();
            await expectText(page, t('controlsHint'));
            const row = (key) => page.locator(`.kb-row[data-key="${key}"]`);
            await row('key_key.chat').getByText('Y', { exact: true }).waitFor();
            await row('key_key.parcool.Enable').getByText('Ctrl + P', { exact: true }).waitFor();
            // With the defaults several rows already share a key (the right mouse button, V).
            await row('key_key.tacz.aim.desc').getByText(t('controlsConflict')).waitFor();
            check(!(await page.getByRole('button', { name: t('controlsSave') }).isEnabled()), 'nothing to save after a load');

            await row('key_key.jump').getByTestId('kb-bind').click();
            await row('key_key.jump').getByText(t('controlsPressKey')).waitFor();
            await page.waitForTimeout(300);
            await shot('capture');
            await page.keyboard.down('Control');
            await page.keyboard.press('KeyK');
            await page.keyboard.up('Control');
            await row('key_key.jump').getByText('Ctrl + K', { exact: true }).waitFor();
            // Jump and Wall Jump shared Space; moving Jump away clears both conflict lines.
            check((await row('key_key.parcool.WallJump').getByText(t('controlsConflict')).count()) === 0, 'wall jump conflict must clear');

            await page.getByPlaceholder(t('controlsSearch')).fill('  PARCOOL ');
            check((await page.locator('.kb-row').count()) === 13, 'parcool search shows 13 rows');
            await page.getByPlaceholder(t('controlsSearch')).fill('');

            await page.getByRole('button', { name: t('controlsSave') }).click();
            await expectText(page, t('controlsSaved'));
            const sent = (await calls(page, 'keybinds_set'))[0]?.binds ?? {};
            check(sent['key_key.jump'] === 'key.keyboard.k:CONTROL', `jump sent as ${sent['key_key.jump']}`);
            check(sent['key_key.custom.emote'] === 'key.keyboard.j', 'a loaded entry without a row is saved back');
            check(sent['key_key.parcool.Enable'] === 'key.keyboard.p:CONTROL', 'modifier kept');
            check(Object.keys(sent).length === 63, `entries sent ${Object.keys(sent).length}`);
            await page.locator('.kb-list').evaluate((el) => el.scrollTo(0, 0));
            await shot('saved');
        },
    },
    {
        name: 'admin-edit',
        scenario: (l) =>
            homeScenario(l, {
                admin_get_me: { ok: { is_admin: true, username: 'Steve' } },
                admin_get_stats: { ok: { users_total: 1284, users_verified: 1103, sessions_active: 87, registrations_24h: 14 } },
                admin_list_users: {
                    ok: {
                        page: 1,
                        total: 51,
                        items: [
                            { id: 1, username: 'Steve', email: 'steve@quorvane.localhost', email_verified: true, is_admin: true, is_banned: false, created_at: '2024-01-02T10:00:00Z' },
                            { id: 2, username: 'Alex', email: 'alex@example.com', email_verified: true, is_admin: false, is_banned: false, created_at: '2024-02-11T10:00:00Z' },
                            { id: 3, username: 'Griefer42', email: 'grief@example.com', email_verified: false, is_admin: false, is_banned: true, created_at: '2024-03-05T10:00:00Z' },
                        ],
                    },
                },
                admin_update_user: { ok: { id: 3, username: 'Griefer42', email: 'grief@example.com', email_verified: false, is_admin: false, is_banned: false, created_at: '' } },
                admin_delete_user: { error: 'Нельзя удалить свой аккаунт.' },
                admin_list_sessions: {
                    ok: {
                        page: 1,
                        total: 3,
                        items: [
                            { id: 10, user_id: 2, username: 'Alex', access_token: 'a1b2c3…f9e8', server_id: 'srv-1', expire_at: '2030-05-01T12:00:00Z', mac_address: 'AA:BB:CC:00:11:22', ip_address: '203.0.113.7' },
                            { id: 11, user_id: 2, username: 'Alex', access_token: 'd4e5f6…0a1b', server_id: null, expire_at: '2030-05-02T12:00:00Z', mac_address: 'AA:BB:CC:33:44:55', ip_address: null },
                            { id: 12, user_id: 1, username: 'Steve', access_token: '9z8y7x…6w5v', server_id: 'srv-1', expire_at: '2030-05-03T12:00:00Z', mac_address: null, ip_address: '198.51.100.2' },
                        ],
                    },
                },
                admin_list_news: {
                    ok: [
                        { id: 5, tag: 'update', title: 'Season 3 is live', body: 'New map, new guns and a reworked economy. Read the full notes on the site.', published_at: '', is_published: true, created_at: '', updated_at: '' },
                        { id: 6, tag: 'event', title: 'Weekend tournament', body: 'Squads of four, prizes for the top three.', published_at: '', is_published: false, created_at: '', updated_at: '' },
                    ],
                },
                admin_create_news: {
                    byArg: { key: 'title', cases: { '': { error: 'Заполните все поля новости.' } } },
                    ok: { id: 7, tag: 'patch', title: 'Hotfix 3.0.1', body: 'Fixes.', published_at: '', is_published: true, created_at: '', updated_at: '' },
                },
            }),
        async run({ page, t, shot }) {
            await waitForHome(page, t);
            page.on('dialog', (d) => d.accept());
            await page.getByRole('button', { name: t('adminPanel') }).click();
            await page.getByTestId('admin-panel').waitFor();
            await page.locator('.admin-card-value').filter({ hasText: /^1\D?284$/ }).waitFor();
            await page.waitForTimeout(500);
            await shot('overview');

            await page.getByRole('button', { name: t('adminTabUsers'), exact: true }).click();
            await expectText(page, 'Griefer42');
            await expectText(page, '1 / 2');
            await page.getByRole('button', { name: `${t('adminBanned')} Griefer42` }).click();
            await page.waitForFunction(() => window.__mockCalls.filter((c) => c.cmd === 'admin_list_users').length >= 2);
            const update = (await calls(page, 'admin_update_user'))[0];
            check(JSON.stringify(update) === JSON.stringify({ accessToken: 'test-access-token', id: 3, isBanned: false }), `update ${JSON.stringify(update)}`);
            await page.locator('tr[data-user="Steve"]').getByRole('button', { name: t('adminDelete') }).click();
            await page.locator('.admin-error').getByText('Нельзя удалить свой аккаунт.').waitFor();
            await shot('users-error');
            await page.getByRole('button', { name: '→' }).click();
            await page.waitForFunction(() => window.__mockCalls.some((c) => c.cmd === 'admin_list_users' && c.args.page === 2));
            await expectText(page, '2 / 2');
            await page.getByPlaceholder(t('adminSearchUsers')).fill('gr');
            await page.waitForFunction(() => window.__mockCalls.some((c) => c.cmd === 'admin_list_users' && c.args.search === 'gr' && c.args.page === 1));
            await shot('users');

            await page.getByRole('button', { name: t('adminTabSessions'), exact: true }).click();
            await expectText(page, 'a1b2c3…f9e8');
            check((await page.getByRole('img', { name: 'Несколько устройств у одного аккаунта' }).count()) === 2, 'both of Alex rows are flagged');
            const text = await page.getByTestId('admin-panel').innerText();
            check(!text.includes('test-access-token'), 'own token must not show');
            await shot('sessions');

            await page.getByRole('button', { name: t('adminTabNews'), exact: true }).click();
            await expectText(page, 'Season 3 is live');
            await page.getByRole('button', { name: t('adminNewsCreate'), exact: true }).click();
            // The site's refusal shows above the editor without moving its buttons.
            const save = page.getByRole('button', { name: t('adminSave'), exact: true });
            await buttonsStay(
                page,
                [save, page.getByRole('button', { name: t('adminCancel'), exact: true })],
                async () => {
                    await save.click();
                    await page.locator('.admin-error').getByText('Заполните все поля новости.').waitFor();
                },
                'a refused news item',
            );
            await page.getByPlaceholder(t('adminNewsTag')).fill('patch');
            await page.getByPlaceholder(t('adminNewsTitle')).fill('Hotfix 3.0.1');
            await page.getByPlaceholder(t('adminNewsBody')).fill('Fixes.');
            await page.getByLabel(t('adminNewsPublished')).check();
            await shot('news-editor');
            await page.getByRole('button', { name: t('adminSave'), exact: true }).click();
            await page.getByTestId('news-editor').waitFor({ state: 'detached' });
            const created = (await calls(page, 'admin_create_news')).at(-1);
            check(
                JSON.stringify(created) === JSON.stringify({ accessToken: 'test-access-token', tag: 'patch', title: 'Hotfix 3.0.1', body: 'Fixes.', isPublished: true }),
                `create ${JSON.stringify(created)}`,
            );

            await page.getByRole('button', { name: t('adminBack') }).click();
            await page.getByTestId('home-screen').waitFor();
            await playLabel(page, t('play'));
        },
    },
];

