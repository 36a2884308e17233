// The page's side of the native bridge: one promise per command call, events pushed in by the shell.

export type Args = Record<string, unknown>;
export type EventHandler = (payload: unknown) => void;
export type UnlistenFn = () => void;
export type WindowOp = 'start_dragging' | 'minimize' | 'close';

/** What a browser test installs as `window.__QUORVANE_MOCK__` when no shell is present. */
export interface MockBridge {
    invoke(cmd: string, args: Args): Promise<unknown>;
    windowOp?(op: WindowOp): void;
}

interface ShellHandler {
    postMessage(message: unknown): Promise<string>;
}

declare global {
    interface Window {
        webkit?: { messageHandlers?: { quorvane?: ShellHandler } };
        __QUORVANE_MOCK__?: MockBridge;
        __QUORVANE_EVENT__?: (name: string, payload: unknown) => void;
    }
}

function shellHandler(): ShellHandler | undefined {
    return typeof window === 'undefined' ? undefined : window.webkit?.messageHandlers?.quorvane;
}

/** True when the page runs inside the launcher window. */
export function isInsideShell(): boolean {
    return shellHandler() !== undefined;
}

/** Turns a failure value into text: texts as they are, an error object's message, else empty. */
export function errorText(e: unknown): string {
    if (typeof e === 'string') return e;
    if (e && typeof e === 'object' && 'message' in e) {
        const m = (e as { message: unknown }).message;
        if (typeof m === 'string') return m;
    }
    return '';
}

type SettledListener = (cmd: string, error: string | null) => void;
const settledListeners = new Set<SettledListener>();

/** Observes every finished command call (the frame uses it to notice a failed self-heal update). */
export function onInvokeSettled(listener: SettledListener): UnlistenFn {
    settledListeners.add(listener);
    return () => settledListeners.delete(listener);
}

function notifySettled(cmd: string, error: string | null) {
    for (const l of [...settledListeners]) {
        try {
            l(cmd, error);
        } catch (e) {
            console.error(e);
        }
    }
}

async function invokeRaw(cmd: string, args: Args): Promise<unknown> {
    const shell = shellHandler();
    if (shell) {
        let reply: string;
        try {
            reply = await shell.postMessage({ kind: 'invoke', cmd, args });
        } catch (e) {
            throw errorText(e) || String(e);
        }
        const parsed = JSON.parse(reply) as { ok?: unknown; error?: unknown };
        if ('error' in parsed) throw typeof parsed.error === 'string' ? parsed.error : String(parsed.error);
        return parsed.ok ?? null;
    }
    const mock = __BROWSER_TEST__ && typeof window !== 'undefined' ? window.__QUORVANE_MOCK__ : undefined;
    if (mock) {
        try {
            return await mock.invoke(cmd, args);
        } catch (e) {
            throw typeof e === 'string' ? e : errorText(e) || String(e);
        }
    }
    throw `bridge unavailable: ${cmd}`;
}

/**
 * Calls a native command. Resolves with its result; rejects with the command's error TEXT
 * (a plain string), which the screens classify.
 */
export async function invoke<T = unknown>(cmd: string, args: Args = {}): Promise<T> {
    try {
        const result = (await invokeRaw(cmd, args)) as T;
        notifySettled(cmd, null);
        return result;
    } catch (e) {
        const text = typeof e === 'string' ? e : errorText(e);
        notifySettled(cmd, text);
        throw text;
    }
}

const listeners = new Map<string, Set<EventHandler>>();

function dispatchEvent(name: string, payload: unknown) {
    const set = listeners.get(name);
    if (!set) return;
    for (const handler of [...set]) {
        try {
            handler(payload);
        } catch (e) {
            console.error(`[event] ${name} handler failed:`, e);
        }
    }
}

/** Defines the entry point the native side calls to deliver events. */
export function installEventSink() {
    if (typeof window !== 'undefined') window.__QUORVANE_EVENT__ = dispatchEvent;
}

/** Subscribes to a native event; the returned function ends the subscription. */
export function listen<T = unknown>(event: string, handler: (payload: T) => void): UnlistenFn {
    installEventSink();
    let set = listeners.get(event);
    if (!set) {
        set = new Set();
        listeners.set(event, set);
    }
    const h = handler as EventHandler;
    set.add(h);
    return () => {
        set.delete(h);
    };
}

function windowOp(op: WindowOp) {
    const shell = shellHandler();
    if (shell) {
        shell.postMessage({ kind: 'window', op }).catch((e: unknown) => console.error(`[window] ${op}:`, e));
        return;
    }
    // Outside the shell the window operations are skipped; a test bridge may record them.
    if (__BROWSER_TEST__) window.__QUORVANE_MOCK__?.windowOp?.(op);
}

export const startDragging = () => windowOp('start_dragging');
export const minimizeWindow = () => windowOp('minimize');
export const closeWindow = () => windowOp('close');
