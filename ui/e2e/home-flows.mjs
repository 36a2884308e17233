// Flows of the signed-in player: home screen, launch and its failures, dialogs, key bindings, admin.
import { baseScenario, calls, expectText, SESSION, splashGone } from './flows.mjs';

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

            await page.getByRole('button', { name: t('settings'), exact: true }).click();
            await expectText(page, t('settingsSubtitle'));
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
            await page.locator('.settings-body').evaluate((el) => el.scrollTo(0, el.scrollHeight));
            await page.waitForTimeout(300);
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
];
