// The flows a player walks, each run once per interface language.

export const SESSION = {
    username: 'Steve',
    uuid: '5f1c3a52-8d2b-4f63-9a51-2f0f4c1b7e10',
    accessToken: 'test-access-token',
    authId: 'std',
    oauth: null,
};

export function baseScenario(locale, overrides = {}, storage = {}) {
    return {
        locale,
        storage,
        commands: {
            get_locale: { ok: locale },
            set_locale: { ok: null },
            get_app_version: { ok: '0.1.113' },
            get_install_dir: { ok: '/home/steve/.local/share/Project Quorvane' },
            ensure_launcher_updated: { ok: { current: '0.1.113' } },
            gravit_restore_session: { ok: null },
            gravit_import_legacy_session: { ok: null },
            gravit_report_device: { ok: null },
            get_onboarding_done: { ok: true },
            get_memory_limits: { ok: { total_gb: 16, max_gb: 12, recommended_gb: 6 } },
            get_ram_gb: { ok: 8 },
            set_ram_gb: { ok: null },
            get_game_server_info: { ok: { host: 'play.quorvane.localhost', port: 25565 } },
            get_quick_join: { ok: true },
            set_quick_join: { ok: null },
            set_onboarding_done: { ok: null },
            gravit_logout: { ok: null },
            get_launcher_fingerprint: {
                ok: { version: '0.1.113', exe_path: '/opt/quorvane', exe_bytes: 123, exe_sha512: '', expected_exe_bytes: 456, hash_matches: false },
            },
            ...overrides,
        },
    };
}

export const splashGone = (page) => page.waitForSelector('#boot-splash', { state: 'detached' });
export const calls = (page, cmd) => page.evaluate((c) => window.__mockCalls.filter((x) => x.cmd === c).map((x) => x.args), cmd);

export async function expectText(page, text) {
    await page.getByText(text, { exact: true }).first().waitFor({ timeout: 5000 });
}

// Runs `act` and checks that the buttons found by `locators` are where they were before it: a
// message appearing above a button must not move it from under the pointer (by a whole pixel).
export async function buttonsStay(page, locators, act, what) {
    const boxes = () => Promise.all(locators.map((l) => l.boundingBox()));
    // Headless Chromium starts animations with a drawn frame; let any entrance settle.
    const settle = async () => {
        await page.screenshot();
        await page.waitForTimeout(600);
    };
    await settle();
    const before = await boxes();
    await act();
    await settle();
    const after = await boxes();
    before.forEach((b, i) => {
        const a = after[i];
        if (!b || !a || Math.abs(a.x - b.x) >= 1 || Math.abs(a.y - b.y) >= 1) {
            throw new Error(`${what}: a button moved from ${JSON.stringify(b)} to ${JSON.stringify(a)}`);
        }
    });
}

async function waitForLogin(page, t) {
    await page.locator('#nickname').waitFor();
    await expectText(page, t('loginSubtitle'));
    await splashGone(page);
}

export const flows = [
    {
        name: 'boot-to-signin',
        scenario: (l) =>
            baseScenario(l, {
                ensure_launcher_updated: {
                    ok: { current: '0.1.113' },
                    delayMs: 1500,
                    emit: [
                        { atMs: 100, name: 'launcher-update-progress', payload: { phase: 'check', percent: 0, message: 'Проверка обновлений…' } },
                        { atMs: 300, name: 'launcher-update-progress', payload: { phase: 'download', percent: 42.4, message: 'Загрузка обновления…' } },
                    ],
                },
            }),
        async run({ page, t, shot }) {
            await expectText(page, '42%');
            await splashGone(page);
            await expectText(page, t('updatingLauncher'));
            await shot('update');
            await waitForLogin(page, t);
            await expectText(page, 'v0.1.113');
            await shot('signin');
            // Fonts that arrive late centre the panel again, as the stylesheet places it: between the
            // area's paddings of 16 px above and 56 px below.
            const submit = page.getByRole('button', { name: t('login'), exact: true });
            await buttonsStay(page, [submit], () => page.evaluate(() => document.fonts.dispatchEvent(new Event('loadingdone'))), 'centring again');
            const gaps = await page.evaluate(() => {
                const area = document.querySelector('.auth-area').getBoundingClientRect();
                const panel = document.querySelector('.auth-panel').getBoundingClientRect();
                return { above: panel.top - area.top - 16, below: area.bottom - 56 - panel.bottom };
            });
            if (Math.abs(gaps.above - gaps.below) > 1) throw new Error(`sign-in panel off centre: ${JSON.stringify(gaps)}`);
            const order = await page.evaluate(() => window.__mockCalls.map((c) => c.cmd));
            const idx = (c) => order.indexOf(c);
            if (!(idx('ensure_launcher_updated') < idx('gravit_restore_session'))) throw new Error(`boot order: ${order}`);
        },
    },
    {
        name: 'signin-error',
        scenario: (l) =>
            baseScenario(l, {
                gravit_login: {
                    byArg: {
                        key: 'password',
                        cases: {
                            wrong: { error: 'Auth error: wrongpassword' },
                            offline: { error: 'Launcher handshake failed: connect timeout after 3 attempts' },
                            stale: { error: 'Launcher update required' },
                        },
                        default: { error: 'Unexpected server error' },
                    },
                },
            }),
        async run({ page, t, shot }) {
            await waitForLogin(page, t);
            const submit = page.getByRole('button', { name: t('login'), exact: true });
            const attempt = async (password, expected) => {
                await page.fill('#nickname', '  Steve ');
                await page.fill('#password', password);
                await buttonsStay(
                    page,
                    [submit],
                    async () => {
                        await submit.click();
                        await page.getByRole('alert').filter({ hasText: expected }).waitFor({ timeout: 5000 });
                    },
                    `sign-in with "${password}"`,
                );
            };
            const alertText = () => page.getByRole('alert').innerText();
            await attempt('offline', t('authErrorConnect'));
            await attempt('stale', t('launcherHashMismatch', { version: '0.1.113', bytes: '123', expected: t('launcherHashMismatchExpected', { expected: '456' }) }));
            await attempt('wrong', t('loginWrongPassword'));
            // Empty fields: the page's own message in its language takes the earlier error's place,
            // and nothing is sent.
            const before = (await calls(page, 'gravit_login')).length;
            await page.fill('#password', '');
            await page.getByRole('button', { name: t('login'), exact: true }).click();
            await page.getByRole('alert').filter({ hasText: t('validationPasswordRequired') }).waitFor({ timeout: 5000 });
            if ((await alertText()).includes(t('loginWrongPassword'))) throw new Error('the earlier error stayed');
            await page.fill('#nickname', '  ');
            await page.getByRole('button', { name: t('login'), exact: true }).click();
            await page.getByRole('alert').filter({ hasText: t('validationNicknameRequired') }).waitFor({ timeout: 5000 });
            if ((await calls(page, 'gravit_login')).length !== before) throw new Error('an empty sign-in was sent');
            const validity = await page.evaluate(() => document.querySelector('#nickname').validationMessage);
            if (validity) throw new Error(`the browser's own validation message is set: ${validity}`);
            await attempt('wrong', t('loginWrongPassword'));
            const sent = await calls(page, 'gravit_login');
            if (sent.at(-1).login !== 'Steve' || sent.at(-1).authId !== 'std') throw new Error(`login args ${JSON.stringify(sent.at(-1))}`);
            await shot('error');
        },
    },
    {
        name: 'first-run',
        scenario: (l) =>
            baseScenario(l, {
                gravit_restore_session: { ok: { ...SESSION } },
                get_onboarding_done: { ok: false },
            }),
        async run({ page, t, shot }) {
            await expectText(page, t('onboardingWelcomeTitle'));
            await splashGone(page);
            await shot('step1');
            await page.getByRole('button', { name: t('onboardingNext') }).click();
            await expectText(page, t('onboardingRamTitle'));
            await expectText(page, t('gbUnit'));
            const slider = page.getByRole('slider', { name: t('settingsMemory') });
            await slider.fill('10');
            await shot('step2');
            await page.getByRole('button', { name: t('onboardingNext') }).click();
            await expectText(page, t('onboardingQuickJoinBody', { server: 'play.quorvane.localhost:25565' }));
            await page.getByRole('switch', { name: t('settingsQuickJoin') }).click();
            await shot('step3');
            await page.getByRole('button', { name: t('onboardingNext') }).click();
            await expectText(page, t('onboardingSummaryRam', { ram: '10' }));
            await expectText(page, t('onboardingSummaryQuickJoinOff'));
            await shot('step4');
            await page.getByRole('button', { name: t('onboardingStart') }).click();
            await page.getByTestId('home-screen').waitFor();
            const ram = await calls(page, 'set_ram_gb');
            const qj = await calls(page, 'set_quick_join');
            const done = await calls(page, 'set_onboarding_done');
            if (ram[0]?.ramGb !== 10 || qj[0]?.enabled !== false || done[0]?.done !== true) {
                throw new Error(`finish calls: ${JSON.stringify({ ram, qj, done })}`);
            }
        },
    },
    {
        name: 'register-taken-nickname',
        scenario: (l) =>
            baseScenario(l, {
                account_check_nickname: { byArg: { key: 'nickname', cases: { Steve: { ok: { available: false } } }, default: { ok: { available: true } } } },
                account_check_email: { ok: { available: true } },
                account_register: { error: 'nickname_taken' },
            }),
        async run({ page, t, shot }) {
            await waitForLogin(page, t);
            await page.getByRole('button', { name: t('register'), exact: true }).click();
            await expectText(page, t('registerSubtitle'));
            // The whole card fits the window, with and without its hints: nothing to scroll to,
            // the sign-in link and the language chips in view.
            const fits = async (when) => {
                const fit = await page.evaluate(() => {
                    const card = document.querySelector('.auth-panel');
                    const box = card.getBoundingClientRect();
                    const inside = (el) => {
                        const r = el.getBoundingClientRect();
                        return r.top >= Math.max(0, box.top) && r.bottom <= Math.min(window.innerHeight, box.bottom);
                    };
                    return {
                        scroll: card.scrollHeight - card.clientHeight,
                        pageScroll: document.scrollingElement.scrollHeight - window.innerHeight,
                        footer: inside(card.querySelector('.auth-footer')),
                        languages: [...card.querySelectorAll('.lang-picker button')].every(inside),
                    };
                });
                if (fit.scroll > 1 || fit.pageScroll > 1 || !fit.footer || !fit.languages) {
                    throw new Error(`the registration card does not fit the window ${when}: ${JSON.stringify(fit)}`);
                }
            };
            await fits('when opened');
            await page.fill('#nickname', 'Steve');
            await page.fill('#email', 'Steve@Example.com');
            await page.fill('#password', 'diamond42');
            await page.fill('#passwordConfirm', 'diamond42');
            await expectText(page, t('nickTaken'));
            await expectText(page, t('emailFree'));
            await page.fill('#passwordConfirm', 'diamond4');
            await expectText(page, t('validationPasswordMismatch'));
            await fits('with every hint shown');
            await page.fill('#passwordConfirm', 'diamond42');
            await page.getByRole('button', { name: t('createAccount') }).click();
            await page.getByRole('alert').filter({ hasText: t('registrationNicknameTaken') }).waitFor();
            if ((await calls(page, 'account_register')).length !== 0) throw new Error('registration was sent for a taken nickname');
            await fits('with its error shown');
            await shot('taken');
        },
    },
    {
        name: 'verify-email',
        scenario: (l) =>
            baseScenario(
                l,
                {
                    account_verification_status: { ok: { verified: false, nickname: 'Alex', email_status: 'delivered', email_provider: null } },
                    account_resend_verification: { error: 'too_many_resend_attempts', delayMs: 300 },
                },
                { quorvane_pending_verify: JSON.stringify({ nickname: 'Alex', email: 'alex@example.com' }) },
            ),
        async run({ page, t, shot }) {
            await expectText(page, t('verifyTitle'));
            await splashGone(page);
            const check = page.getByRole('button', { name: t('iVerified') });
            const resend = page.getByRole('button', { name: t('resendEmail') });
            await buttonsStay(
                page,
                [check, resend],
                async () => {
                    await check.click();
                    await expectText(page, t('emailStatusDelivered'));
                },
                'the status check',
            );
            await shot('status');
            // The next answer replaces the message; the buttons stay where they are meanwhile too.
            await buttonsStay(
                page,
                [check, resend],
                async () => {
                    await resend.click();
                    await expectText(page, t('resendRateLimited'));
                },
                'the resend',
            );
        },
    },
    {
        name: 'forgot-password',
        scenario: (l) => baseScenario(l, { account_forgot_password: { ok: null, delayMs: 200 } }),
        async run({ page, t, shot }) {
            await waitForLogin(page, t);
            await page.getByRole('button', { name: t('forgotPassword') }).click();
            await expectText(page, t('forgotPasswordSubtitle'));
            await shot('form');
            await page.fill('#email', ' Alex@Example.com ');
            await page.getByRole('button', { name: t('sendResetLink') }).click();
            await expectText(page, t('resetEmailSent'));
            const sent = await calls(page, 'account_forgot_password');
            if (sent[0]?.email !== 'alex@example.com') throw new Error(`email sent: ${JSON.stringify(sent)}`);
            await shot('sent');
        },
    },
];
