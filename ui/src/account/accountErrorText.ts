import { errorText } from '../bridge';
import type { TextKey } from '../i18n';

const EXACT: Readonly<Record<string, TextKey>> = {
    nickname_invalid: 'validationNicknameInvalid',
    email_invalid: 'validationEmailInvalid',
    password_too_short: 'validationPasswordMin',
    password_too_weak: 'validationPasswordLettersDigits',
    password_too_long: 'validationPasswordTooLong',
    password_mismatch: 'validationPasswordMismatch',
    nickname_taken: 'registrationNicknameTaken',
    email_taken: 'registrationEmailTaken',
    too_many_registrations_from_ip: 'registrationRateLimited',
    too_many_resend_attempts: 'resendRateLimited',
    already_verified: 'alreadyVerified',
    user_not_found: 'accountNotFound',
    too_many_reset_attempts: 'resetRateLimited',
    reset_token_invalid: 'resetTokenInvalid',
    nickname_or_email_required: 'nicknameOrEmailRequired',
    internal_error: 'authErrorServer',
    auth_response_invalid: 'authErrorResponse',
};

/** The text key for a failed account command: exact server codes first, then transport prefixes. */
export function accountErrorKey(error: unknown): TextKey {
    const text = errorText(error);
    const exact = Object.hasOwn(EXACT, text) ? EXACT[text] : undefined;
    if (exact) return exact;
    if (text.startsWith('auth_unreachable:')) {
        return text.includes('timeout') ? 'authErrorTimeout' : 'authErrorUnreachable';
    }
    if (text.startsWith('auth_transport:')) {
        if (text.includes(':timeout:')) return 'authErrorTimeout';
        if (text.includes(':connect:')) return 'authErrorConnect';
        return 'authErrorNetwork';
    }
    if (text.startsWith('auth_http_status:')) return 'authErrorServer';
    return 'authErrorGeneric';
}

const EMAIL_STATUS: Readonly<Record<string, TextKey>> = {
    pending: 'emailStatusPending',
    accepted: 'emailStatusAccepted',
    delivered: 'emailStatusDelivered',
    delayed: 'emailStatusDelayed',
    bounced: 'emailStatusBounced',
    complained: 'emailStatusComplained',
    failed: 'emailStatusFailed',
};

export function emailStatusKey(status: string | null | undefined): TextKey {
    return (status && Object.hasOwn(EMAIL_STATUS, status) ? EMAIL_STATUS[status] : undefined) ?? 'notVerified';
}
