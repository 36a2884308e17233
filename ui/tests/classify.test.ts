import { describe, expect, it, vi } from 'vitest';
import { accountErrorKey, emailStatusKey } from '../src/account/accountErrorText';
import { classifyLoginError, LAUNCHER_HASH_MARKER } from '../src/auth/classifyLoginError';

describe('classifyLoginError', () => {
    it.each([
        ['Auth: emailnotverified', 'loginEmailNotVerified'],
        ['usernotfound', 'loginUserNotFound'],
        ['Auth error: wrongpassword', 'loginWrongPassword'],
        ['account banned', 'loginBanned'],
        ['Launcher update required', LAUNCHER_HASH_MARKER],
        ['Launcher Update needed', LAUNCHER_HASH_MARKER],
        ['launcher file hash mismatch', LAUNCHER_HASH_MARKER],
        ['Launcher handshake failed: bad token', LAUNCHER_HASH_MARKER],
        ['Not connected', 'authErrorConnect'],
        ['IO: connection refused (os error 111)', 'authErrorConnect'],
        ['Request timeout', 'authErrorTimeout'],
        ['Timeout while reading', 'authErrorTimeout'],
        ['Unexpected server error', 'authErrorServer'],
        ['please contact administrator', 'authErrorServer'],
        ['something else', 'authErrorGeneric'],
        ['', 'authErrorGeneric'],
        // earlier rules win
        ['wrongpassword after Timeout', 'loginWrongPassword'],
        // a server that cannot be reached is a network failure, not a launcher mismatch
        ['Launcher handshake failed: connect timeout after 3 attempts', 'authErrorConnect'],
        ['Launcher handshake failed: Request timeout', 'authErrorTimeout'],
        ['Launcher handshake failed: IO: os error 113', 'authErrorConnect'],
        // what the link reports for a closed port, an unknown host, an unknown CA and a silent peer
        ['WebSocket: Launcher handshake failed after 3 attempts: attempt 1: connect failed: WebSocket: wss://h/api: Connection refused (os error 111)', 'authErrorConnect'],
        ['WebSocket: Launcher handshake failed after 3 attempts: attempt 1: connect failed: WebSocket: wss://h/api: Name or service not known', 'authErrorConnect'],
        ['WebSocket: Launcher handshake failed after 3 attempts: attempt 1: connect failed: WebSocket: wss://h/api: certificate verify failed (SSL routines)', 'authErrorConnect'],
        ['WebSocket: Launcher handshake failed after 3 attempts: attempt 1: connect failed: WebSocket: wss://h/api: connect timeout', 'authErrorConnect'],
        // and for a machine without a reachable name server
        ['WebSocket: Launcher handshake failed after 3 attempts: attempt 1: connect failed: WebSocket: wss://h/api: Temporary failure in name resolution', 'authErrorConnect'],
        ['HTTP: error trying to connect: dns error', 'authErrorConnect'],
        ['NOT CONNECTED to LaunchServer', 'authErrorConnect'],
        // a launcher the server refuses is still the mismatch
        ['WebSocket: Launcher handshake failed after 3 attempts: attempt 1: handshake rejected: WebSocket: Launcher update required (hash mismatch?). Server URL: x', LAUNCHER_HASH_MARKER],
        // the rules of the account messages stay case-sensitive
        ['WRONGPASSWORD', 'authErrorGeneric'],
    ])('%j -> %s', (text, expected) => {
        vi.spyOn(console, 'error').mockImplementation(() => undefined);
        expect(classifyLoginError(text)).toBe(expected);
    });
});

describe('accountErrorKey', () => {
    it.each([
        ['nickname_invalid', 'validationNicknameInvalid'],
        ['email_invalid', 'validationEmailInvalid'],
        ['password_too_short', 'validationPasswordMin'],
        ['password_too_weak', 'validationPasswordLettersDigits'],
        ['password_too_long', 'validationPasswordTooLong'],
        ['password_mismatch', 'validationPasswordMismatch'],
        ['nickname_taken', 'registrationNicknameTaken'],
        ['email_taken', 'registrationEmailTaken'],
        ['too_many_registrations_from_ip', 'registrationRateLimited'],
        ['too_many_resend_attempts', 'resendRateLimited'],
        ['already_verified', 'alreadyVerified'],
        ['user_not_found', 'accountNotFound'],
        ['too_many_reset_attempts', 'resetRateLimited'],
        ['reset_token_invalid', 'resetTokenInvalid'],
        ['nickname_or_email_required', 'nicknameOrEmailRequired'],
        ['internal_error', 'authErrorServer'],
        ['auth_response_invalid', 'authErrorResponse'],
        ['auth_unreachable:https://a:connect,https://b:timeout', 'authErrorTimeout'],
        ['auth_unreachable:https://a:connect', 'authErrorUnreachable'],
        ['auth_unreachable:no_trusted_endpoint', 'authErrorUnreachable'],
        ['auth_transport:timeout:https://a', 'authErrorTimeout'],
        ['auth_transport:connect:https://a', 'authErrorConnect'],
        ['auth_transport:body:https://a', 'authErrorNetwork'],
        ['auth_http_status:502', 'authErrorServer'],
        ['auth_config:bad', 'authErrorGeneric'],
        // exact match only: a code inside a longer text is not the code
        ['nickname_taken!', 'authErrorGeneric'],
        ['constructor', 'authErrorGeneric'],
    ])('%j -> %s', (code, expected) => {
        expect(accountErrorKey(code)).toBe(expected);
    });

    it('reads an error object by its message and anything else as empty', () => {
        expect(accountErrorKey(new Error('email_taken'))).toBe('registrationEmailTaken');
        expect(accountErrorKey(42)).toBe('authErrorGeneric');
    });
});

describe('emailStatusKey', () => {
    it.each([
        ['pending', 'emailStatusPending'],
        ['accepted', 'emailStatusAccepted'],
        ['delivered', 'emailStatusDelivered'],
        ['delayed', 'emailStatusDelayed'],
        ['bounced', 'emailStatusBounced'],
        ['complained', 'emailStatusComplained'],
        ['failed', 'emailStatusFailed'],
        ['opened', 'notVerified'],
        [null, 'notVerified'],
        [undefined, 'notVerified'],
    ])('%j -> %s', (status, expected) => {
        expect(emailStatusKey(status)).toBe(expected);
    });
});
