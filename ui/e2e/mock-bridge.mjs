// The native side's stand-in for browser flows. Serialised into the page by addInitScript, so it
// must not close over anything: the scenario arrives as plain data.
//
// scenario.locale: stored page language (also what get_locale answers unless overridden)
// scenario.storage: extra local storage entries
// scenario.commands[cmd]: { ok } | { error } with optional delayMs, never (no answer), emit: [{ atMs, name, payload }],
//                         byArg: { key, cases: { value: { ok } | { error } } },
//                         hold: true (answers only after the flow calls window.__mockRelease(cmd))
export function installMock(scenario) {
    try {
        // Each flow starts from a clean profile state.
        window.localStorage.clear();
        window.localStorage.setItem('quorvane_locale', scenario.locale);
        for (const [k, v] of Object.entries(scenario.storage ?? {})) window.localStorage.setItem(k, v);
    } catch {
        // storage unavailable: the page copes
    }
    const calls = [];
    window.__mockCalls = calls;
    window.__mockWindowOps = [];
    const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
    // Held calls wait here until the flow releases them, so a screenshot can catch the state between.
    const held = {};
    window.__mockHeldCount = (cmd) => (held[cmd] ?? []).length;
    window.__mockRelease = (cmd) => {
        const next = (held[cmd] ?? []).shift();
        if (next) next();
        return Boolean(next);
    };
    window.__QUORVANE_MOCK__ = {
        async invoke(cmd, args) {
            calls.push({ cmd, args: JSON.parse(JSON.stringify(args ?? {})) });
            const spec = scenario.commands[cmd];
            if (!spec) throw `unknown command ${cmd}`;
            for (const e of spec.emit ?? []) {
                setTimeout(() => window.__QUORVANE_EVENT__?.(e.name, e.payload), e.atMs);
            }
            if (spec.never) return new Promise(() => undefined);
            if (spec.hold) await new Promise((r) => (held[cmd] ??= []).push(r));
            if (spec.delayMs) await sleep(spec.delayMs);
            let answer = spec;
            if (spec.byArg) {
                const value = String(args?.[spec.byArg.key] ?? '');
                answer = spec.byArg.cases[value] ?? spec.byArg.default ?? spec;
            }
            if ('error' in answer) throw answer.error;
            return answer.ok ?? null;
        },
        windowOp(op) {
            window.__mockWindowOps.push(op);
        },
    };
}
