// One-line wrappers that fix each command's argument keys.
import { invoke } from './core';
import type {
    AdminMe,
    AdminStats,
    AdminUserRow,
    AvailabilityResult,
    ClientProfile,
    EnsureUpdateResult,
    GameServerInfo,
    KeyBindings,
    LauncherFingerprint,
    MemoryLimits,
    NewsRow,
    PaginatedSessions,
    PaginatedUsers,
    PresenceKind,
    RegisterResult,
    ServerStatus,
    SessionRecord,
    UserSession,
    VerificationStatus,
} from './types';

/** Leaves absent (null or undefined) arguments out of the call. */
function present(args: Record<string, unknown>): Record<string, unknown> {
    return Object.fromEntries(Object.entries(args).filter(([, v]) => v !== null && v !== undefined));
}

// Sign-in and session
export const gravitLogin = (login: string, password: string, authId: string) =>
    invoke<UserSession>('gravit_login', { login, password, authId });
export const gravitRestoreSession = () => invoke<UserSession | null>('gravit_restore_session');
export const gravitImportLegacySession = (session: SessionRecord) =>
    invoke<null>('gravit_import_legacy_session', { session });
export const gravitLogout = () => invoke<null>('gravit_logout');
export const gravitReportDevice = (accessToken: string) =>
    invoke<null>('gravit_report_device', { accessToken });

// Game
export const gravitDeploy = (profileUuid: string | null, ramMb: number | null, skipDiskCheck: boolean) =>
    invoke<null>('gravit_deploy', present({ profileUuid, ramMb, skipDiskCheck }));
export const gravitRepair = (profileUuid: string | null) => invoke<null>('gravit_repair', present({ profileUuid }));
export const gravitGetProfiles = () => invoke<ClientProfile[]>('gravit_get_profiles');
export const gravitGetServerStatus = () => invoke<ServerStatus>('gravit_get_server_status');
export const gravitIsGameRunning = () => invoke<boolean>('gravit_is_game_running');
export const discordSetPresence = (kind: PresenceKind, details: string | null = null) =>
    invoke<null>('discord_set_presence', { kind, details });

// Settings
export const getRamGb = () => invoke<number>('get_ram_gb');
export const setRamGb = (ramGb: number) => invoke<null>('set_ram_gb', { ramGb });
export const getMemoryLimits = () => invoke<MemoryLimits>('get_memory_limits');
export const getLocale = () => invoke<string>('get_locale');
export const setLocaleNative = (locale: string) => invoke<null>('set_locale', { locale });
export const getQuickJoin = () => invoke<boolean>('get_quick_join');
export const setQuickJoin = (enabled: boolean) => invoke<null>('set_quick_join', { enabled });
export const getOnboardingDone = () => invoke<boolean>('get_onboarding_done');
export const setOnboardingDone = (done: boolean) => invoke<null>('set_onboarding_done', { done });
export const getInstallDir = () => invoke<string>('get_install_dir');
export const getGameServerInfo = () => invoke<GameServerInfo>('get_game_server_info');
export const openDevtools = () => invoke<null>('open_devtools');
export const keybindsGet = () => invoke<KeyBindings>('keybinds_get');
export const keybindsSet = (binds: KeyBindings) => invoke<null>('keybinds_set', { binds });

// Avatars
export const profileSetAvatar = (uuid: string, dataBase64: string) =>
    invoke<string>('profile_set_avatar', { uuid, dataBase64 });
export const profileRemoveAvatar = (uuid: string) => invoke<null>('profile_remove_avatar', { uuid });
export const profileGetAvatarData = (uuid: string) => invoke<string | null>('profile_get_avatar_data', { uuid });

// Launcher identity and self-update
export const getAppVersion = () => invoke<string>('get_app_version');
export const getLauncherFingerprint = () => invoke<LauncherFingerprint>('get_launcher_fingerprint');
export const ensureLauncherUpdated = () => invoke<EnsureUpdateResult>('ensure_launcher_updated');

// Accounts
export const accountRegister = (nickname: string, email: string, password: string, passwordConfirm: string) =>
    invoke<RegisterResult>('account_register', { nickname, email, password, passwordConfirm });
export const accountCheckNickname = (nickname: string) =>
    invoke<AvailabilityResult>('account_check_nickname', { nickname });
export const accountCheckEmail = (email: string) => invoke<AvailabilityResult>('account_check_email', { email });
export const accountVerificationStatus = (nickname: string | null, email: string | null) =>
    invoke<VerificationStatus>('account_verification_status', { nickname, email });
export const accountResendVerification = (email: string) =>
    invoke<null>('account_resend_verification', { email });
export const accountForgotPassword = (email: string) => invoke<null>('account_forgot_password', { email });

// Administration
export const adminGetMe = (accessToken: string) => invoke<AdminMe>('admin_get_me', { accessToken });
export const adminGetStats = (accessToken: string) => invoke<AdminStats>('admin_get_stats', { accessToken });
export const adminListUsers = (accessToken: string, search: string | null, page: number | null) =>
    invoke<PaginatedUsers>('admin_list_users', present({ accessToken, search, page }));
export const adminUpdateUser = (
    accessToken: string,
    id: number,
    emailVerified: boolean | null,
    isAdmin: boolean | null,
    isBanned: boolean | null,
) => invoke<AdminUserRow>('admin_update_user', present({ accessToken, id, emailVerified, isAdmin, isBanned }));
export const adminDeleteUser = (accessToken: string, id: number) =>
    invoke<null>('admin_delete_user', { accessToken, id });
export const adminRevokeUserSessions = (accessToken: string, id: number) =>
    invoke<null>('admin_revoke_user_sessions', { accessToken, id });
export const adminListSessions = (accessToken: string, userId: number | null, page: number | null) =>
    invoke<PaginatedSessions>('admin_list_sessions', present({ accessToken, userId, page }));
export const adminRevokeSession = (accessToken: string, id: number) =>
    invoke<null>('admin_revoke_session', { accessToken, id });
export const adminListNews = (accessToken: string) => invoke<NewsRow[]>('admin_list_news', { accessToken });
export const adminCreateNews = (accessToken: string, tag: string, title: string, body: string, isPublished: boolean) =>
    invoke<NewsRow>('admin_create_news', { accessToken, tag, title, body, isPublished });
export const adminUpdateNews = (
    accessToken: string,
    id: number,
    tag: string,
    title: string,
    body: string,
    isPublished: boolean,
) => invoke<NewsRow>('admin_update_news', { accessToken, id, tag, title, body, isPublished });
export const adminDeleteNews = (accessToken: string, id: number) =>
    invoke<null>('admin_delete_news', { accessToken, id });
