export { I18nProvider, useI18n, resolveStartupLocale } from './I18nProvider';
export { translate, readStoredLocale, isLocale, LOCALES, TABLES } from './translate';
export type { Locale, TextKey, Vars } from './translate';
