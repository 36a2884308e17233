// An in-page stand-in for the native side, used by unit tests (browser tests install their own).
import type { Args, MockBridge, WindowOp } from './core';
import { installEventSink } from './core';

export type MockHandler = (args: Args) => unknown;

export interface MockCall {
    cmd: string;
    args: Args;
}

export interface InstalledMock {
    calls: MockCall[];
    windowOps: WindowOp[];
    /** Replaces or adds handlers; a handler's thrown text (or rejected promise) becomes the command's error. */
    set(handlers: Record<string, MockHandler>): void;
    emit(event: string, payload: unknown): void;
    callsOf(cmd: string): Args[];
    uninstall(): void;
}

/** Installs a mock bridge on `window`. Commands without a handler fail with an "unknown command" text. */
export function installMockBridge(handlers: Record<string, MockHandler> = {}): InstalledMock {
    const table: Record<string, MockHandler> = { ...handlers };
    const calls: MockCall[] = [];
    const windowOps: WindowOp[] = [];
    const bridge: MockBridge = {
        async invoke(cmd, args) {
            calls.push({ cmd, args });
            const h = table[cmd];
            if (!h) throw `unknown command ${cmd}`;
            return await h(args);
        },
        windowOp(op) {
            windowOps.push(op);
        },
    };
    window.__QUORVANE_MOCK__ = bridge;
    installEventSink();
    return {
        calls,
        windowOps,
        set(more) {
            Object.assign(table, more);
        },
        emit(event, payload) {
            window.__QUORVANE_EVENT__?.(event, payload);
        },
        callsOf(cmd) {
            return calls.filter((c) => c.cmd === cmd).map((c) => c.args);
        },
        uninstall() {
            delete window.__QUORVANE_MOCK__;
        },
    };
}
