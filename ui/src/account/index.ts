export { RegisterScreen, EMAIL_PLACEHOLDER } from './RegisterScreen';
export { VerifyEmailScreen } from './VerifyEmailScreen';
export { ForgotPasswordScreen } from './ForgotPasswordScreen';
export { accountErrorKey, emailStatusKey } from './accountErrorText';
export * from './validation';
export { useAvailability, AVAILABILITY_DEBOUNCE_MS } from './useAvailability';
export type { Availability } from './useAvailability';
