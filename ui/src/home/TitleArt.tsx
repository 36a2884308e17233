import { useEffect, useState } from 'react';

const SRC = '/title-stencil.png';
// The shadow as CSS would draw it at the art's shown size (half its pixels): 10 px down, 30 px
// of blur, black at 60 %.
const SHOWN_SCALE = 0.5;
const OFFSET_Y = 10 / SHOWN_SCALE;
const BLUR = 30 / SHOWN_SCALE;
// Room around the art for the shadow to fade out in (three standard deviations and the offset).
const MARGIN = Math.ceil(1.5 * BLUR + OFFSET_Y);

export interface BakedShadow {
    url: string;
    /** The shadow picture's box relative to the art's, in percent of the art's size. */
    left: number;
    top: number;
    width: number;
    height: number;
}

let baking: Promise<BakedShadow | null> | null = null;

/** The art's drop shadow drawn once into a picture of its own. A CSS filter would blur it again
 *  every time anything under it is repainted, and the picture under it drifts. */
export function bakeTitleShadow(): Promise<BakedShadow | null> {
    baking ??= new Promise<BakedShadow | null>((resolve) => {
        const art = new Image();
        art.onerror = () => resolve(null);
        art.onload = () => {
            const w = art.naturalWidth;
            const h = art.naturalHeight;
            const canvas = document.createElement('canvas');
            canvas.width = w + 2 * MARGIN;
            canvas.height = h + 2 * MARGIN;
            const ctx = canvas.getContext('2d');
            if (!ctx || !w || !h) return resolve(null);
            // Only the shadow lands on the canvas: the art itself is drawn far outside it.
            const away = canvas.width + BLUR * 4;
            ctx.shadowColor = 'rgb(0 0 0 / 60%)';
            ctx.shadowBlur = BLUR;
            ctx.shadowOffsetX = away;
            ctx.shadowOffsetY = OFFSET_Y;
            ctx.drawImage(art, MARGIN - away, MARGIN);
            canvas.toBlob((blob) => {
                if (!blob) return resolve(null);
                resolve({
                    url: URL.createObjectURL(blob),
                    left: (-MARGIN / w) * 100,
                    top: (-MARGIN / h) * 100,
                    width: (canvas.width / w) * 100,
                    height: (canvas.height / h) * 100,
                });
            });
        };
        art.src = SRC;
    });
    return baking;
}

/** The product title art with its shadow; until the shadow is baked, a CSS filter draws it. */
export function TitleArt({ alt }: { alt: string }) {
    const [shadow, setShadow] = useState<BakedShadow | null>(null);
    useEffect(() => {
        let alive = true;
        bakeTitleShadow().then(
            (s) => alive && setShadow(s),
            () => undefined,
        );
        return () => {
            alive = false;
        };
    }, []);
    return (
        <div className="title-art-wrap">
            {shadow && (
                <img
                    className="title-art-shadow"
                    src={shadow.url}
                    alt=""
                    aria-hidden
                    draggable={false}
                    style={{ left: `${shadow.left}%`, top: `${shadow.top}%`, width: `${shadow.width}%`, height: `${shadow.height}%` }}
                />
            )}
            <img className={`title-art${shadow ? ' title-art-baked' : ''}`} src={SRC} alt={alt} draggable={false} />
        </div>
    );
}
