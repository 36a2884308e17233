// Browser flows against the browser-test build of the page (ui/e2e-dist, `vite build --mode e2e`)
// with a stand-in native side.
// Serves dist on loopback, drives Debian's Chromium, saves screenshots to ui/artifacts/.
import { chromium } from 'playwright-core';
import { existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { installMock } from './mock-bridge.mjs';
import { startStaticServer } from './server.mjs';
import { loadTexts, translator } from './texts.mjs';
import { flows } from './flows.mjs';
import { homeFlows } from './home-flows.mjs';

const uiDir = fileURLToPath(new URL('..', import.meta.url));
const distDir = join(uiDir, 'e2e-dist');
const artifacts = join(uiDir, 'artifacts');
const LOCALES = ['ru', 'en', 'uk'];

if (!existsSync(join(distDir, 'index.html'))) {
    console.error('ui/e2e-dist is missing: run `npx vite build --mode e2e` first');
    console.log('e2e: 0 passed, 1 failed');
    process.exit(1);
}
rmSync(artifacts, { recursive: true, force: true });
mkdirSync(artifacts, { recursive: true });

// Camel-case keys never read like words, so one showing up in the page means a text was not found.
const KEY_NAMES = Object.keys(loadTexts('ru')).filter((k) => /[A-Z]/.test(k));

async function assertNoMissingTexts(page, where) {
    const seen = await page.evaluate(() => {
        const attrs = [...document.querySelectorAll('[aria-label],[placeholder],[title]')].flatMap((el) =>
            ['aria-label', 'placeholder', 'title'].map((a) => el.getAttribute(a) ?? ''),
        );
        return [document.body.innerText, ...attrs].join('\n');
    });
    // The web view draws a title attribute as a native tooltip above everything, dialogs included,
    // and keeps it after its element is gone: the page draws its own hints instead.
    const titled = await page.evaluate(() => [...document.querySelectorAll('[title]')].map((el) => el.outerHTML.slice(0, 120)));
    if (titled.length) throw new Error(`${where}: native tooltips: ${titled.join(' | ')}`);
    const keys = KEY_NAMES.filter((k) => new RegExp(`\\b${k}\\b`).test(seen));
    if (keys.length) throw new Error(`${where}: text keys shown instead of texts: ${keys.join(', ')}`);
    const holes = seen.match(/\{[a-z]+\}/gi);
    if (holes) throw new Error(`${where}: unfilled placeholders: ${holes.join(', ')}`);
    if (seen.includes('undefined')) throw new Error(`${where}: "undefined" shown`);
}

const server = await startStaticServer(distDir);
const profile = mkdtempSync(join(tmpdir(), 'quorvane-e2e-'));
const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    viewport: { width: 1100, height: 700 },
    args: [
        '--headless',
        '--no-sandbox',
        '--disable-gpu',
        '--disable-quic',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
    ],
});

// Anything that would leave the page's own origin is recorded and refused.
const offOrigin = [];
await context.route('**/*', (route) => {
    const url = route.request().url();
    if (url.startsWith(server.origin + '/') || url.startsWith('data:') || url.startsWith('blob:')) return route.continue();
    offOrigin.push(url);
    return route.abort();
});
context.on('request', (req) => {
    const url = req.url();
    if (!url.startsWith(server.origin + '/') && !url.startsWith('data:') && !url.startsWith('blob:')) offOrigin.push(url);
});

let passed = 0;
let failed = 0;
const record = (name, error) => {
    if (error) {
        failed++;
        console.log(`FAIL ${name}\n     ${String(error?.stack ?? error).split('\n').slice(0, 4).join('\n     ')}`);
    } else {
        passed++;
        console.log(`ok   ${name}`);
    }
};

// E2E_ONLY=name,name runs only those flows (while working on one screen).
const only = (process.env.E2E_ONLY ?? '').split(',').filter(Boolean);
const selected = [...flows, ...homeFlows].filter((f) => !only.length || only.includes(f.name));
for (const flow of selected) {
    for (const locale of LOCALES) {
        const name = `${flow.name} [${locale}]`;
        const page = await context.newPage();
        const pageErrors = [];
        page.on('pageerror', (e) => pageErrors.push(String(e)));
        try {
            await page.evaluate(() => undefined).catch(() => undefined);
            const scenario = flow.scenario(locale);
            await page.addInitScript(installMock, scenario);
            await page.goto(`${server.origin}/index.html`);
            const shot = async (label) => {
                await assertNoMissingTexts(page, `${name} ${label}`);
                await page.screenshot({ path: join(artifacts, `${flow.name}-${label}-${locale}.png`) });
            };
            await flow.run({ page, locale, t: translator(locale), shot });
            if (pageErrors.length) throw new Error(`page errors: ${pageErrors.join('; ')}`);
            record(name, null);
        } catch (e) {
            await page.screenshot({ path: join(artifacts, `FAILED-${flow.name}-${locale}.png`) }).catch(() => undefined);
            record(name, e);
        } finally {
            await page.close();
        }
    }
}

// Fonts and images must have come from the page's own origin.
try {
    if (offOrigin.length) throw new Error(`requests left the origin: ${[...new Set(offOrigin)].join(', ')}`);
    if (!server.served.some((p) => p.endsWith('.woff2'))) throw new Error('no bundled font was loaded');
    record('no request leaves the origin', null);
} catch (e) {
    record('no request leaves the origin', e);
}

await context.close();
await server.close();
rmSync(profile, { recursive: true, force: true });
console.log(`e2e: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
