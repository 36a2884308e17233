// Reads the page's text tables from source so the flows can assert exact texts in every language.
import { readFileSync } from 'node:fs';
import { installerFile } from '../scripts/installer-file.mjs';

const SITE_HOST = process.env.QUORVANE_SITE_HOST ?? 'quorvane.localhost';
const ADDRESSES = {
    INSTALLER_ADDRESS: `${SITE_HOST}/download/${installerFile()}`,
    DOWNLOAD_PAGE_ADDRESS: `${SITE_HOST}/download`,
};

export function loadTexts(locale) {
    const src = readFileSync(new URL(`../src/i18n/texts/${locale}.ts`, import.meta.url), 'utf8');
    const table = {};
    for (const m of src.matchAll(/^ {4}(\w+): `((?:[^`\\]|\\.)*)`,$/gm)) {
        table[m[1]] = m[2].replace(/\$\{(\w+)\}/g, (_, name) => ADDRESSES[name]).replace(/\\(.)/g, '$1');
    }
    return table;
}

export function translator(locale) {
    const table = loadTexts(locale);
    return (key, vars = {}) => {
        let s = table[key];
        if (s === undefined) throw new Error(`no text ${key}`);
        for (const [k, v] of Object.entries(vars)) s = s.replace(`{${k}}`, () => v);
        return s;
    };
}
