import { describe, expect, it } from 'vitest';
import { LOCALES, TABLES, translate } from '../src/i18n/translate';
import { INSTALLER_ADDRESS, DOWNLOAD_PAGE_ADDRESS, SITE_HOST } from '../src/i18n/addresses';
import { installerFile } from '../scripts/installer-file.mjs';

const placeholders = (s: string) => [...s.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort();
const ruKeys = Object.keys(TABLES.ru);

describe('text tables', () => {
    it('hold the same 269 keys in every language, each with a non-empty text', () => {
        expect(ruKeys).toHaveLength(269);
        for (const l of LOCALES) {
            expect(Object.keys(TABLES[l])).toEqual(ruKeys);
            for (const k of ruKeys) expect(TABLES[l][k as keyof typeof TABLES.ru].trim(), `${l}.${k}`).not.toBe('');
        }
    });

    it('use the same placeholders in every language, none twice', () => {
        for (const k of ruKeys) {
            const ru = placeholders(TABLES.ru[k as keyof typeof TABLES.ru]);
            expect(new Set(ru).size, k).toBe(ru.length);
            for (const l of LOCALES) expect(placeholders(TABLES[l][k as keyof typeof TABLES.ru]), `${l}.${k}`).toEqual(ru);
        }
    });

    it('keep the names that are the same in every language', () => {
        for (const l of LOCALES) {
            expect(TABLES[l].appName).toBe('Project Quorvane');
            expect(TABLES[l].langRu).toBe('Русский');
            expect(TABLES[l].langEn).toBe('English');
            expect(TABLES[l].langUk).toBe('Українська');
            expect(TABLES[l].email).toBe('Email');
            expect(TABLES[l].profileStatKd).toBe('K/D');
        }
    });

    it('end the download texts with the site addresses', () => {
        for (const l of LOCALES) {
            expect(TABLES[l].launcherHashMismatch.endsWith(INSTALLER_ADDRESS)).toBe(true);
            expect(TABLES[l].launcherHashMismatchShort).toContain(INSTALLER_ADDRESS);
            expect(TABLES[l].launchErrLauncherDesc.endsWith(`${DOWNLOAD_PAGE_ADDRESS}.`)).toBe(true);
        }
    });

    it('name the installer of the platform the page is built for', () => {
        expect(installerFile('linux', 'x64')).toBe('Project-Quorvane-Setup-linux-x64.sh');
        expect(installerFile('linux', 'arm64')).toBe('Project-Quorvane-Setup-linux-arm64.sh');
        expect(installerFile('win32', 'x64')).toBe('Project-Quorvane-Setup.exe');
        expect(INSTALLER_ADDRESS).toBe(`${SITE_HOST}/download/${installerFile()}`);
        if (process.platform === 'linux') expect(INSTALLER_ADDRESS).not.toContain('.exe');
    });
});

describe('translate', () => {
    it.each([
        ['ru', 'Шаг 2 из 4'],
        ['en', 'Step 2 of 4'],
        ['uk', 'Крок 2 з 4'],
    ] as const)('fills onboardingStep in %s', (l, expected) => {
        expect(translate(l, 'onboardingStep', { current: '2', total: '4' })).toBe(expected);
    });

    it.each([
        ['ru', 'из 16 ГБ'],
        ['en', 'of 16 GB'],
        ['uk', 'з 16 ГБ'],
    ] as const)('fills gbOfMax in %s', (l, expected) => {
        expect(translate(l, 'gbOfMax', { max: '16' })).toBe(expected);
    });

    it('fills crashBody with a dash for a missing code', () => {
        expect(translate('ru', 'crashBody', { seconds: '12', code: '—' })).toBe('Процесс работал 12 сек. Код выхода: —.');
    });

    it('builds the launcher mismatch bracket with and without the expected size', () => {
        const without = translate('en', 'launcherHashMismatch', { version: '0.1.113', bytes: '123', expected: '' });
        expect(without).toContain('(123 bytes)');
        const expected = translate('en', 'launcherHashMismatchExpected', { expected: '456' });
        const withSize = translate('en', 'launcherHashMismatch', { version: '0.1.113', bytes: '123', expected });
        expect(withSize).toContain('(123 bytes, expected 456)');
        expect(withSize.endsWith(INSTALLER_ADDRESS)).toBe(true);
    });

    it('replaces only the first occurrence, leaves unknown placeholders, ignores extra variables', () => {
        expect(translate('en', 'adminTotal', { count: '{count}' })).toBe('Total: {count}');
        expect(translate('en', 'adminTotal')).toBe('Total: {count}');
        expect(translate('en', 'loading', { nothing: 'x' })).toBe('Loading…');
        expect(translate('en', 'adminTotal', { count: '$&' })).toBe('Total: $&');
    });
});
