import { describe, expect, it } from 'vitest';
import {
    confirmationMismatch,
    passwordChecks,
    validateEmail,
    validateNickname,
    validatePassword,
} from '../src/account/validation';

describe('validateNickname', () => {
    it.each([
        ['', 'validationNicknameRequired'],
        ['   ', 'validationNicknameRequired'],
        ['ab', 'validationNicknameInvalid'],
        ['abc', null],
        ['a_b_c_d_e_f_g_h1', null],
        ['a_b_c_d_e_f_g_h12', 'validationNicknameInvalid'],
        ['Стив', 'validationNicknameInvalid'],
        ['steve!', 'validationNicknameInvalid'],
        ['  Steve  ', null],
    ])('%j -> %s', (v, expected) => expect(validateNickname(v)).toBe(expected));
});

describe('validateEmail', () => {
    it.each([
        ['', 'validationEmailRequired'],
        ['STEVE@EXAMPLE.COM', null],
        [' steve@example.com ', null],
        ['steve@example', 'validationEmailInvalid'],
        ['st eve@example.com', 'validationEmailInvalid'],
        ['a@b@c.com', 'validationEmailInvalid'],
        [`${'a'.repeat(244)}@example.com`, 'validationEmailInvalid'],
        [`${'a'.repeat(243)}@example.com`, null],
    ])('%j -> %s', (v, expected) => expect(validateEmail(v)).toBe(expected));
});

describe('validatePassword', () => {
    it.each([
        ['abcdefgh', 'validationPasswordLettersDigits'],
        ['12345678', 'validationPasswordLettersDigits'],
        ['abc1', 'validationPasswordMin'],
        ['abcdefg1', null],
        ['a1'.repeat(64), null],
        [`${'a1'.repeat(64)}b`, 'validationPasswordTooLong'],
        // never trimmed: the blanks count
        ['  abc1  ', null],
        ['абвгдеж1', 'validationPasswordLettersDigits'],
    ])('%j -> %s', (v, expected) => expect(validatePassword(v)).toBe(expected));

    it('reports each check separately', () => {
        expect(passwordChecks('abc')).toEqual({ minLength: false, hasLetter: true, hasDigit: false });
        expect(passwordChecks('12345678')).toEqual({ minLength: true, hasLetter: false, hasDigit: true });
    });

    it('flags a non-empty confirmation that differs', () => {
        expect(confirmationMismatch('secret12', '')).toBe(false);
        expect(confirmationMismatch('secret12', 'secret12')).toBe(false);
        expect(confirmationMismatch('secret12', 'secret13')).toBe(true);
    });
});
