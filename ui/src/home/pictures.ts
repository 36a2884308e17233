// The home screen's pictures, decoded before they are first shown: a picture that is not decoded
// yet is drawn as nothing, so a screen or a cross-fade would open on black and the picture would
// pop in afterwards.

export const SLIDES = ['/bg-hero-watchtower.png', '/bg-deploy-outpost.png', '/bg-deploy-valley.png', '/bg-deploy-rain.png'];

// A picture longer in coming is shown as it is rather than holding anything back.
const DECODE_LIMIT_MS = 3000;

const decoding = new Map<string, Promise<void>>();
const decoded = new Set<string>();
// The last pictures asked for stay referenced until they are on screen, so that the engine keeps
// their decoded pixels meanwhile.
const held: HTMLImageElement[] = [];

/** Resolves once `src` can be drawn at once (also when it fails to load, or takes too long). */
export function decodePicture(src: string): Promise<void> {
    let ready = decoding.get(src);
    if (ready) return ready;
    const img = new Image();
    img.src = src;
    held.push(img);
    if (held.length > 2) held.shift();
    if (typeof img.decode === 'function') {
        ready = Promise.race([img.decode().catch(() => undefined), new Promise<void>((r) => window.setTimeout(r, DECODE_LIMIT_MS))]).then(() => {
            decoded.add(src);
        });
    } else {
        // Without decoding at hand (a test's document), a picture counts as drawable at once.
        decoded.add(src);
        ready = Promise.resolve();
    }
    decoding.set(src, ready);
    return ready;
}

/** Whether `src` has been decoded (or given up on) since it was asked for. */
export const isDecoded = (src: string): boolean => decoded.has(src);

/** The first picture of the home screen, ready to be drawn. */
export const homePictureReady = (): Promise<void> => decodePicture(SLIDES[0] ?? '');
