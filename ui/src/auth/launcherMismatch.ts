import { getLauncherFingerprint } from '../bridge';
import type { TextKey, Vars } from '../i18n';

type T = (key: TextKey, vars?: Vars) => string;

/** The message shown when the server refused this launcher build. */
export async function launcherMismatchMessage(t: T): Promise<string> {
    try {
        const fp = await getLauncherFingerprint();
        const expected =
            fp.expected_exe_bytes !== null && fp.expected_exe_bytes !== undefined
                ? t('launcherHashMismatchExpected', { expected: String(fp.expected_exe_bytes) })
                : '';
        return t('launcherHashMismatch', { version: fp.version, bytes: String(fp.exe_bytes), expected });
    } catch {
        return t('launcherHashMismatchShort');
    }
}
