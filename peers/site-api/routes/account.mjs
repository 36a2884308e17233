// Registration, the availability checks, e-mail verification and password recovery. The site's
// own rules: the same nickname, e-mail and password rules as the launcher's page.
const NICKNAME = /^[a-zA-Z0-9_]{3,16}$/;
const EMAIL = /^[^@\s]+@[^@\s]+\.[^@\s]+$/;
const REGISTRATIONS_PER_IP = 50;

const bad = (status, error) => ({ status, body: { error } });

function registrationError({ nickname, email, password, password_confirm }) {
  if (!NICKNAME.test(nickname)) return 'nickname_invalid';
  if (email.length > 255 || !EMAIL.test(email)) return 'email_invalid';
  if (password.length < 8) return 'password_too_short';
  if (!/[a-zA-Z]/.test(password) || !/[0-9]/.test(password)) return 'password_too_weak';
  if (password.length > 128) return 'password_too_long';
  if (password !== password_confirm) return 'password_mismatch';
  return null;
}

export function addAccountRoutes(add, state) {
  const { store } = state;
  add('POST', '/api/register', ({ json, req }) => {
    const texts = ['nickname', 'email', 'password', 'password_confirm'];
    if (!json || texts.some((k) => typeof json[k] !== 'string')) return bad(400, 'invalid_request');
    const nickname = json.nickname.trim();
    const email = json.email.trim().toLowerCase();
    const error = registrationError({ ...json, nickname, email });
    if (error) return bad(400, error);
    if (store.userByName(nickname)) return bad(409, 'nickname_taken');
    if (store.userByEmail(email)) return bad(409, 'email_taken');
    const ip = req.socket.remoteAddress;
    if (store.data.registrations.filter((r) => r.ip === ip).length >= REGISTRATIONS_PER_IP) {
      return bad(429, 'too_many_registrations_from_ip');
    }
    const user = store.addUser({ username: nickname, email, password: json.password });
    if (state.confirmAfterMs > 0) {
      setTimeout(() => {
        user.email_verified = true;
        user.email_status = 'delivered';
        store.persist();
      }, state.confirmAfterMs).unref();
    }
    store.data.registrations.push({ nickname, email, ip, at: new Date().toISOString() });
    return { status: 200, body: { nickname, email, message: 'Письмо с подтверждением отправлено.' } };
  });

  add('GET', '/api/check-nickname', ({ url }) => {
    const nickname = (url.searchParams.get('nickname') ?? '').trim();
    return { status: 200, body: { available: nickname !== '' && !store.userByName(nickname) } };
  });

  add('GET', '/api/check-email', ({ url }) => {
    const email = (url.searchParams.get('email') ?? '').trim();
    return { status: 200, body: { available: email !== '' && !store.userByEmail(email) } };
  });

  add('GET', '/api/verification-status', ({ url }) => {
    const nickname = url.searchParams.get('nickname');
    const email = url.searchParams.get('email');
    if (nickname === null && email === null) return bad(400, 'nickname_or_email_required');
    const user = (nickname ? store.userByName(nickname) : null) ?? (email ? store.userByEmail(email) : null);
    if (!user) return bad(404, 'user_not_found');
    return {
      status: 200,
      body: { verified: user.email_verified, nickname: user.username, email_status: user.email_status, email_provider: user.email_provider },
    };
  });

  add('POST', '/api/resend-verification', ({ json }) => {
    if (typeof json?.email !== 'string') return bad(400, 'invalid_request');
    const user = store.userByEmail(json.email.trim());
    if (!user) return bad(404, 'user_not_found');
    if (user.email_verified) return bad(409, 'already_verified');
    if (!store.canResend(user)) return bad(429, 'too_many_resend_attempts');
    user.resends += 1;
    user.email_status = 'accepted';
    return { status: 200, body: { ok: true } };
  });

  add('POST', '/api/forgot-password', ({ json }) => {
    if (typeof json?.email !== 'string') return bad(400, 'invalid_request');
    const email = json.email.trim().toLowerCase();
    if (!store.canReset(email)) return bad(429, 'too_many_reset_attempts');
    // Answered the same whether or not the address is known.
    store.data.resets.push({ email, known: !!store.userByEmail(email), at: new Date().toISOString() });
    return { status: 200, body: { ok: true } };
  });
}
