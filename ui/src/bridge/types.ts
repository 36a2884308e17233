// Shapes of the native commands' results and of the events' payloads.

export interface OAuthToken {
    accessToken: string;
    refreshToken?: string | null;
    expire?: number;
}

export interface UserSession {
    username: string;
    uuid: string;
    accessToken: string;
    authId: string;
    oauth?: OAuthToken | null;
}

/** The page's own copy of the signed-in user: never holds the refresh token. */
export interface SessionRecord {
    username: string;
    uuid: string;
    accessToken: string;
    authId: string;
}

export interface MemoryLimits {
    total_gb: number;
    max_gb: number;
    recommended_gb: number;
}

export interface GameServerInfo {
    host: string;
    port: number;
}

export interface EnsureUpdateResult {
    current: string;
}

export interface LauncherFingerprint {
    version: string;
    exe_path: string;
    exe_bytes: number;
    exe_sha512: string;
    expected_exe_bytes: number | null;
    hash_matches: boolean;
}

export type UpdatePhase = 'check' | 'download' | 'validate' | 'install';

export interface LauncherUpdateProgress {
    phase: UpdatePhase;
    percent: number;
    message: string;
}

export interface DeployProgress {
    phase: string;
    file: string;
    current: number;
    total: number;
    speed_bps: number;
    percent: number;
}

export interface GameCrashed {
    exit_code: number | null;
    ran_seconds: number;
    log_tail: string;
}

export interface GameConnectError {
    log_tail: string;
    hint: string;
}

export interface ServerStatus {
    online: boolean;
    game_online: boolean;
    players: number;
    max_players: number;
    ping_ms: number;
    tps: number;
    version: string;
    region: string;
}

export interface ProfileServer {
    name: string;
    serverAddress: string;
    serverPort: number;
}

export interface ClientProfile {
    uuid: string;
    title: string;
    version?: string;
    dirName?: string;
    server?: ProfileServer | null;
    servers?: ProfileServer[];
    [key: string]: unknown;
}

export interface RegisterResult {
    nickname: string;
    email: string;
    message: string;
}

export interface AvailabilityResult {
    available: boolean;
}

export interface VerificationStatus {
    verified: boolean;
    nickname: string | null;
    email_status: string | null;
    email_provider: string | null;
}

export interface AdminMe {
    is_admin: boolean;
    username: string;
}

export interface AdminStats {
    users_total: number;
    users_verified: number;
    sessions_active: number;
    registrations_24h: number;
}

export interface AdminUserRow {
    id: number;
    username: string;
    email: string;
    email_verified: boolean;
    is_admin: boolean;
    is_banned: boolean;
    created_at: string;
}

export interface PaginatedUsers {
    items: AdminUserRow[];
    page: number;
    total: number;
}

export interface AdminSessionRow {
    id: number;
    user_id: number;
    username: string;
    access_token: string;
    server_id: string | null;
    expire_at: string;
    mac_address: string | null;
    ip_address: string | null;
}

export interface PaginatedSessions {
    items: AdminSessionRow[];
    page: number;
    total: number;
}

export interface NewsRow {
    id: number;
    tag: string;
    title: string;
    body: string;
    published_at: string;
    is_published: boolean;
    created_at: string;
    updated_at: string;
}

export type PresenceKind = 'idle' | 'in_launcher' | 'launching' | 'in_game';
export type KeyBindings = Record<string, string>;
