import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installMockBridge, type InstalledMock } from '../src/bridge/mock';
import { resolveStartupLocale } from '../src/i18n/I18nProvider';
import { readStoredLocale } from '../src/i18n/translate';
import { UiSoundEngine } from '../src/sound/engine';
import { readSoundPrefs } from '../src/sound/prefs';

let mock: InstalledMock;
beforeEach(() => {
    localStorage.clear();
    mock = installMockBridge({ set_locale: () => null });
});
afterEach(() => mock.uninstall());

describe('start-up language', () => {
    it.each([
        // stored, native, result, set_locale sent
        ['en', 'uk', 'uk', null],
        ['en', 'ru', 'en', 'en'],
        ['ru', 'ru', 'ru', null],
        [null, 'uk', 'uk', null],
        ['xx', 'en', 'en', null],
        ['uk', 'zz', 'uk', null],
        [null, 'zz', 'ru', null],
    ])('stored %s, native %s -> %s', async (stored, native, result, sent) => {
        if (stored) localStorage.setItem('quorvane_locale', stored);
        mock.set({ get_locale: () => native });
        expect(await resolveStartupLocale()).toBe(result);
        expect(mock.callsOf('set_locale')).toEqual(sent ? [{ locale: sent }] : []);
    });

    it('fails when the native side fails, so the provider falls back to the stored value', async () => {
        localStorage.setItem('quorvane_locale', 'uk');
        mock.set({ get_locale: () => Promise.reject('config broken') });
        await expect(resolveStartupLocale()).rejects.toBe('config broken');
        expect(readStoredLocale()).toBe('uk');
    });
});

describe('sound settings', () => {
    it.each([
        [null, { enabled: true, volume: 0.38 }],
        ['not json', { enabled: true, volume: 0.38 }],
        ['{"volume":1.7}', { enabled: true, volume: 1 }],
        ['{"volume":-1,"enabled":true}', { enabled: true, volume: 0 }],
        ['{"enabled":false}', { enabled: false, volume: 0.38 }],
    ])('%s is read as %j', (stored, expected) => {
        if (stored !== null) localStorage.setItem('quorvane_ui_sounds', stored);
        expect(readSoundPrefs()).toEqual(expected);
    });
});

/** Just enough of an audio context to count the sounds that get scheduled. */
function fakeAudio() {
    const started: string[] = [];
    const param = () => ({ setValueAtTime: vi.fn(), exponentialRampToValueAtTime: vi.fn(), linearRampToValueAtTime: vi.fn() });
    const node = (kind: string) => ({
        type: '',
        frequency: param(),
        gain: param(),
        Q: param(),
        buffer: null,
        connect(next: unknown) {
            return next;
        },
        start: () => started.push(kind),
        stop: vi.fn(),
    });
    const ctx = {
        state: 'running',
        currentTime: 0,
        sampleRate: 8000,
        destination: {},
        resume: () => Promise.resolve(),
        createOscillator: () => node('osc'),
        createGain: () => node('gain'),
        createBiquadFilter: () => node('filter'),
        createBufferSource: () => node('noise'),
        createBuffer: (_c: number, n: number) => ({ getChannelData: () => new Float32Array(n) }),
    };
    return { ctx: ctx as unknown as AudioContext, started };
}

describe('sound engine', () => {
    it('drops a hover sound less than 45 ms after the previous one', () => {
        const { ctx, started } = fakeAudio();
        let now = 1000;
        const engine = new UiSoundEngine({ enabled: true, volume: 0.5 }, () => now, () => ctx);
        engine.play('hover');
        now += 30;
        engine.play('hover');
        expect(started).toEqual(['osc']);
        now += 20;
        engine.play('hover');
        expect(started).toEqual(['osc', 'osc']);
    });

    it('builds each sound from its parts and stays silent when disabled or muted', () => {
        const { ctx, started } = fakeAudio();
        const engine = new UiSoundEngine({ enabled: true, volume: 0.5 }, () => 0, () => ctx);
        engine.play('play');
        expect(started).toEqual(['noise', 'osc', 'osc', 'osc']);
        started.length = 0;
        engine.setPrefs({ enabled: true, volume: 0 });
        engine.play('click');
        engine.setPrefs({ enabled: false, volume: 1 });
        engine.play('success');
        expect(started).toEqual([]);
        expect(JSON.parse(localStorage.getItem('quorvane_ui_sounds')!)).toEqual({ enabled: false, volume: 1 });
    });

    it('never fails without web audio', () => {
        const engine = new UiSoundEngine({ enabled: true, volume: 1 }, () => 0, () => null);
        expect(() => engine.play('error')).not.toThrow();
    });
});
