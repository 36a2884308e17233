import { describe, expect, it } from 'vitest';
import { chooseProfile, deployPhaseLabel, displayName, formatBytes, formatSpeed, progressView, roundPercent } from '../src/home/format';

const progress = (over: object) => ({ phase: 'download', file: '', current: 0, total: 0, speed_bps: 0, percent: 0, ...over });

describe('byte and speed texts', () => {
    it.each([
        [0, '0 B'],
        [-5, '0 B'],
        [Number.NaN, '0 B'],
        [Number.POSITIVE_INFINITY, '0 B'],
        [1023, '1023 B'],
        [1024, '1.0 KB'],
        [1536, '1.5 KB'],
        [1048576, '1.00 MB'],
        [524288000, '500.00 MB'],
        [5368709120, '5.00 GB'],
        [1024 ** 5 * 3, '3072.00 TB'],
    ])('formatBytes(%s) = %s', (bytes, text) => {
        expect(formatBytes(bytes)).toBe(text);
    });

    it('formats speeds', () => {
        expect(formatSpeed(0)).toBe('—');
        expect(formatSpeed(-1)).toBe('—');
        expect(formatSpeed(2621440)).toBe('2.50 MB/s');
    });
});

describe('progress panel readings', () => {
    it.each([
        ['no byte count: moving bar and dashes', progress({ phase: 'update_java' }), { percent: null, done: '—', left: '—', speed: '—' }],
        ['launch: 100 % and dashes', progress({ phase: 'launch', total: 1, percent: 100 }), { percent: 100, done: '—', left: '—', speed: '—' }],
        ['unknown total with a percent', progress({ percent: 42 }), { percent: 42, done: '—', left: '—', speed: '—' }],
        [
            'bytes known',
            progress({ current: 1048576, total: 5242880, speed_bps: 2621440, percent: 20 }),
            { percent: 20, done: '1.00 MB / 5.00 MB', left: '4.00 MB', speed: '2.50 MB/s' },
        ],
        ['percent clamped, remaining never negative', progress({ current: 9000, total: 4096, percent: 130 }), { percent: 100, done: '8.8 KB / 4.0 KB', left: '0 B', speed: '—' }],
        ['percent not sent', progress({ total: 4096, percent: null }), { percent: 0, done: '0 B / 4.0 KB', left: '4.0 KB', speed: '—' }],
    ])('%s', (_, p, view) => {
        expect(progressView(p as never)).toEqual(view);
    });

    it('rounds halves up', () => {
        expect([37.5, 37.49, 0.5, 99.5].map(roundPercent)).toEqual([38, 37, 1, 100]);
    });

    it.each([
        ['download', 'phaseDownload', 'download'],
        ['update_client_done', 'phaseUpdateClient', 'shield'],
        ['update_assets', 'phaseUpdateAssets', 'folder'],
        ['update_java', 'phaseUpdateJava', 'coffee'],
        ['launch', 'phaseLaunch', 'rocket'],
        ['toString', null, 'folder'],
    ])('phase %s', (phase, key, icon) => {
        expect(deployPhaseLabel(phase)).toMatchObject({ key, icon });
    });

    it('shows an unknown phase with blanks for underscores', () => {
        expect(deployPhaseLabel('sync_root_jars')).toEqual({ key: null, raw: 'sync root jars', icon: 'folder' });
    });
});

describe('names and profile choice', () => {
    it.each([
        ['Steve', 'Steve'],
        ['steve@mail.example', 'steve'],
        ['a@b@c', 'a'],
        ['@lead', ''],
        ['', ''],
    ])('displayName(%s)', (name, shown) => {
        expect(displayName(name)).toBe(shown);
    });

    it.each([
        ['keeps a listed profile', 'b', ['a', 'b'], 'b'],
        ['switches to the first when the current is gone', 'z', ['a', 'b'], 'a'],
        ['takes the first without a current one', null, ['a'], 'a'],
        ['none for an empty list', 'a', [], null],
    ])('%s', (_, current, uuids, chosen) => {
        expect(chooseProfile(current, uuids.map((uuid) => ({ uuid })))).toBe(chosen);
    });
});
