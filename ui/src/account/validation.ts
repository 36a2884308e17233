import type { TextKey } from '../i18n';

const NICKNAME_RE = /^[a-zA-Z0-9_]{3,16}$/;
const EMAIL_RE = /^[^@\s]+@[^@\s]+\.[^@\s]+$/;

export function validateNickname(nickname: string): TextKey | null {
    const v = nickname.trim();
    if (!v) return 'validationNicknameRequired';
    if (!NICKNAME_RE.test(v)) return 'validationNicknameInvalid';
    return null;
}

export function validateEmail(email: string): TextKey | null {
    const v = email.trim().toLowerCase();
    if (!v) return 'validationEmailRequired';
    if (v.length > 255 || !EMAIL_RE.test(v)) return 'validationEmailInvalid';
    return null;
}

export interface PasswordChecks {
    minLength: boolean;
    hasLetter: boolean;
    hasDigit: boolean;
}

/** The password is never trimmed. */
export function passwordChecks(password: string): PasswordChecks {
    return {
        minLength: password.length >= 8,
        hasLetter: /[a-zA-Z]/.test(password),
        hasDigit: /[0-9]/.test(password),
    };
}

export function validatePassword(password: string): TextKey | null {
    const c = passwordChecks(password);
    if (!c.minLength) return 'validationPasswordMin';
    if (!c.hasLetter || !c.hasDigit) return 'validationPasswordLettersDigits';
    if (password.length > 128) return 'validationPasswordTooLong';
    return null;
}

export function confirmationMismatch(password: string, confirmation: string): boolean {
    return confirmation !== '' && confirmation !== password;
}
