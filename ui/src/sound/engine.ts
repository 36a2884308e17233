// Interface sounds, synthesised on the audio clock: no sound files are shipped.
import { readSoundPrefs, storeSoundPrefs, type SoundPrefs } from './prefs';

export type SoundName = 'hover' | 'click' | 'toggle' | 'tab' | 'play' | 'success' | 'error' | 'whoosh';

const SILENT = 0.0001;
const HOVER_GAP_MS = 45;

type AudioContextCtor = new () => AudioContext;

function audioContextCtor(): AudioContextCtor | undefined {
    if (typeof window === 'undefined') return undefined;
    const w = window as unknown as { AudioContext?: AudioContextCtor; webkitAudioContext?: AudioContextCtor };
    return w.AudioContext ?? w.webkitAudioContext;
}

export class UiSoundEngine {
    private ctx: AudioContext | null = null;
    private prefs: SoundPrefs;
    private lastHoverAt = 0;

    constructor(
        prefs: SoundPrefs = readSoundPrefs(),
        private readonly now: () => number = () => Date.now(),
        private readonly createContext: () => AudioContext | null = () => {
            const Ctor = audioContextCtor();
            return Ctor ? new Ctor() : null;
        },
    ) {
        this.prefs = prefs;
    }

    getPrefs(): SoundPrefs {
        return this.prefs;
    }

    setPrefs(p: SoundPrefs): void {
        this.prefs = p;
        storeSoundPrefs(p);
    }

    play(name: SoundName): void {
        try {
            this.playUnsafe(name);
        } catch {
            // A sound must never break the caller.
        }
    }

    private ensureContext(): AudioContext | null {
        if (!this.ctx) this.ctx = this.createContext();
        if (this.ctx && this.ctx.state === 'suspended') void this.ctx.resume().catch(() => undefined);
        return this.ctx;
    }

    private playUnsafe(name: SoundName): void {
        const { enabled, volume: v } = this.prefs;
        if (!enabled || v <= 0) return;
        const ctx = this.ensureContext();
        if (!ctx) return;
        if (name === 'hover') {
            const wall = this.now();
            if (wall - this.lastHoverAt < HOVER_GAP_MS) return;
            this.lastHoverAt = wall;
        }
        const t = ctx.currentTime;
        switch (name) {
            case 'hover':
                this.tone(ctx, t, 1280, 0.018 * v, 0.028, 'sine');
                break;
            case 'click':
                this.click(ctx, t, v, 520, 0.07);
                break;
            case 'toggle':
                this.click(ctx, t, v, 680, 0.06);
                this.tone(ctx, t + 0.02, 920, 0.028 * v, 0.04, 'triangle');
                break;
            case 'tab':
                this.click(ctx, t, 0.85 * v, 760, 0.05);
                break;
            case 'play':
                this.click(ctx, t, 1.1 * v, 380, 0.09);
                this.tone(ctx, t + 0.03, 620, 0.05 * v, 0.12, 'sine');
                this.tone(ctx, t + 0.06, 880, 0.035 * v, 0.1, 'triangle');
                break;
            case 'success':
                this.tone(ctx, t, 523.25, 0.06 * v, 0.14, 'sine');
                this.tone(ctx, t + 0.08, 659.25, 0.055 * v, 0.16, 'sine');
                this.tone(ctx, t + 0.16, 783.99, 0.05 * v, 0.22, 'triangle');
                break;
            case 'error':
                this.tone(ctx, t, 220, 0.07 * v, 0.18, 'sawtooth');
                this.tone(ctx, t + 0.09, 185, 0.05 * v, 0.14, 'square');
                break;
            case 'whoosh':
                this.whoosh(ctx, t, 0.55 * v);
                break;
        }
    }

    tone(ctx: AudioContext, s: number, f: number, peak: number, d: number, type: OscillatorType): void {
        const osc = ctx.createOscillator();
        const gain = ctx.createGain();
        osc.type = type;
        osc.frequency.setValueAtTime(f, s);
        gain.gain.setValueAtTime(SILENT, s);
        gain.gain.exponentialRampToValueAtTime(Math.max(peak, SILENT), s + 0.004);
        gain.gain.exponentialRampToValueAtTime(SILENT, s + d);
        osc.connect(gain).connect(ctx.destination);
        osc.start(s);
        osc.stop(s + d + 0.02);
    }

    click(ctx: AudioContext, s: number, level: number, f: number, d: number): void {
        this.noiseBurst(ctx, s, d, 0.35 * level);
        const osc = ctx.createOscillator();
        const gain = ctx.createGain();
        osc.type = 'triangle';
        osc.frequency.setValueAtTime(f, s);
        osc.frequency.exponentialRampToValueAtTime(0.55 * f, s + d);
        gain.gain.setValueAtTime(SILENT, s);
        gain.gain.exponentialRampToValueAtTime(Math.max(0.12 * level, SILENT), s + 0.003);
        gain.gain.exponentialRampToValueAtTime(SILENT, s + d);
        osc.connect(gain).connect(ctx.destination);
        osc.start(s);
        osc.stop(s + d + 0.02);
    }

    noiseBurst(ctx: AudioContext, s: number, d: number, level: number): void {
        const n = Math.max(1, Math.floor(ctx.sampleRate * d));
        const buffer = ctx.createBuffer(1, n, ctx.sampleRate);
        const data = buffer.getChannelData(0);
        for (let i = 0; i < n; i++) data[i] = (Math.random() * 2 - 1) * (1 - i / n);
        const src = ctx.createBufferSource();
        src.buffer = buffer;
        const filter = ctx.createBiquadFilter();
        filter.type = 'bandpass';
        filter.frequency.setValueAtTime(1400, s);
        filter.Q.setValueAtTime(0.8, s);
        const gain = ctx.createGain();
        gain.gain.setValueAtTime(Math.max(level, SILENT), s);
        gain.gain.exponentialRampToValueAtTime(SILENT, s + d);
        src.connect(filter).connect(gain).connect(ctx.destination);
        src.start(s);
        src.stop(s + d + 0.01);
    }

    whoosh(ctx: AudioContext, s: number, level: number): void {
        const n = Math.max(1, Math.floor(ctx.sampleRate * 0.18));
        const buffer = ctx.createBuffer(1, n, ctx.sampleRate);
        const data = buffer.getChannelData(0);
        for (let i = 0; i < n; i++) data[i] = (Math.random() * 2 - 1) * 0.6;
        const src = ctx.createBufferSource();
        src.buffer = buffer;
        const filter = ctx.createBiquadFilter();
        filter.type = 'lowpass';
        filter.frequency.setValueAtTime(400, s);
        filter.frequency.exponentialRampToValueAtTime(2800, s + 0.117);
        filter.frequency.exponentialRampToValueAtTime(300, s + 0.18);
        const gain = ctx.createGain();
        gain.gain.setValueAtTime(SILENT, s);
        gain.gain.linearRampToValueAtTime(level, s + 0.02);
        gain.gain.exponentialRampToValueAtTime(SILENT, s + 0.18);
        src.connect(filter).connect(gain).connect(ctx.destination);
        src.start(s);
        src.stop(s + 0.2);
    }
}

/** The page's one engine, created when the script loads. */
export const uiSoundEngine = new UiSoundEngine();
