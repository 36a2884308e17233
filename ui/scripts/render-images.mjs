// Draws the page's bitmap assets (logo, favicon, backdrop) with the local Chromium.
// Run once after changing a drawing: node scripts/render-images.mjs
import { chromium } from 'playwright-core';


import { readFileSync } from 'node:fs';
import { join } from 'node:path';

const out = new URL('../public/', import.meta.url).pathname;

function logoSvg(size, withTile) {
    const tile = withTile
        ? `<rect x="0" y="0" width="100" height="100" rx="22" fill="url(#tile)"/>`
        : '';
    return `<svg xmlns="http://www.w3.org/2000/svg" width="${size}" height="${size}" viewBox="0 0 100 100">
  <defs>
    <linearGradient id="g" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="#ffffff"/><stop offset="1" stop-color="#9ea3ad"/>
    </linearGradient>
    <linearGradient id="tile" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#26272c"/><stop offset="1" stop-color="#141416"/>
    </linearGradient>
  </defs>
  ${tile}
  <g transform="translate(50 50)">
    <path d="M0 -33 L28.6 -16.5 L28.6 16.5 L0 33 L-28.6 16.5 L-28.6 -16.5 Z" fill="none" stroke="url(#g)" stroke-width="9" stroke-linejoin="round"/>
    <path d="M0 -14 L12.1 -7 L12.1 7 L0 14 L-12.1 7 L-12.1 -7 Z" fill="url(#g)" opacity="0.9"/>
    <path d="M9 14 L30 34" stroke="url(#g)" stroke-width="9" stroke-linecap="round"/>
  </g>
</svg>`;
}

function landscapeSvg(w, h) {
    let seed = 7;
    const rand = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
    const block = 20;
    const layer = (base, amp, color, freq, phase) => {
        let d = `M0 ${h}`;
        for (let x = 0; x <= w; x += block) {
            const y =
                base +
                Math.round((Math.sin(x * freq + phase) * amp + Math.sin(x * freq * 2.3 + phase * 1.7) * amp * 0.4) / block) * block;
            d += ` L${x} ${y} L${x + block} ${y}`;
        }
        return `<path d="${d} L${w} ${h} Z" fill="${color}"/>`;
    };
    let stars = '';
    for (let i = 0; i < 120; i++) {
        const x = Math.round(rand() * w);
        const y = Math.round(rand() * h * 0.5);
        const s = rand() < 0.15 ? 3 : 2;
        stars += `<rect x="${x}" y="${y}" width="${s}" height="${s}" fill="#fff" opacity="${(0.25 + rand() * 0.6).toFixed(2)}"/>`;
    }
    let trees = '';
    for (let x = 40; x < w; x += 60 + Math.round(rand() * 90)) {
        const base = h * 0.78 + Math.sin(x * 0.004 + 2) * 40;
        const y = Math.round(base / block) * block - block * 3;
        trees += `<rect x="${x + block}" y="${y + block * 2}" width="${block}" height="${block * 2}" fill="#1b1410"/>`;
        trees += `<rect x="${x}" y="${y}" width="${block * 3}" height="${block * 2}" fill="#0f2417"/>`;
        trees += `<rect x="${x + block}" y="${y - block}" width="${block}" height="${block}" fill="#0f2417"/>`;
    }
    return `<svg xmlns="http://www.w3.org/2000/svg" width="${w}" height="${h}" viewBox="0 0 ${w} ${h}">
  <defs>
    <linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#0b1020"/><stop offset="0.55" stop-color="#1d2a48"/><stop offset="1" stop-color="#3b4d6e"/>
    </linearGradient>
    <radialGradient id="glow" cx="0.2" cy="0.2" r="0.35">
      <stop offset="0" stop-color="#c9d6ff" stop-opacity="0.35"/><stop offset="1" stop-color="#c9d6ff" stop-opacity="0"/>
    </radialGradient>
  </defs>
  <rect width="${w}" height="${h}" fill="url(#sky)"/>
  ${stars}
  <rect width="${w}" height="${h}" fill="url(#glow)"/>
  <rect x="${Math.round(w * 0.2) - 40}" y="${Math.round(h * 0.2) - 40}" width="80" height="80" fill="#e8ecf7"/>
  <rect x="${Math.round(w * 0.2) - 20}" y="${Math.round(h * 0.2) - 20}" width="20" height="20" fill="#cfd6e6"/>
  <rect x="${Math.round(w * 0.2) + 10}" y="${Math.round(h * 0.2) + 5}" width="15" height="15" fill="#cfd6e6"/>
  ${layer(h * 0.52, 70, '#26344f', 0.0032, 0.4)}
  ${layer(h * 0.62, 60, '#1d2b3d', 0.0045, 1.9)}
  ${layer(h * 0.72, 45, '#17321f', 0.006, 3.1)}
  ${trees}
  ${layer(h * 0.84, 30, '#12261a', 0.008, 5.2)}
  ${layer(h * 0.93, 14, '#3a2a1e', 0.011, 0.7)}
</svg>`;
}

// Home screen backdrops: blocky night scenes in the same pixel style as the landscape above.
function sceneSvg(w, h, opts) {
    let seed = opts.seed;
    const rand = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
    const block = 20;
    const snap = (v) => Math.round(v / block) * block;
    const ridge = (base, amp, freq, phase) => (x) =>
        snap(base + Math.sin(x * freq + phase) * amp + Math.sin(x * freq * 2.3 + phase * 1.7) * amp * 0.4);
    const layer = (f, color) => {
        let d = `M0 ${h}`;
        for (let x = 0; x <= w; x += block) d += ` L${x} ${f(x)} L${x + block} ${f(x)}`;
        return `<path d="${d} L${w} ${h} Z" fill="${color}"/>`;
    };
    let stars = '';
    for (let i = 0; i < (opts.stars ?? 0); i++) {
        const s = rand() < 0.15 ? 3 : 2;
        stars += `<rect x="${Math.round(rand() * w)}" y="${Math.round(rand() * h * 0.45)}" width="${s}" height="${s}" fill="#fff" opacity="${(0.2 + rand() * 0.5).toFixed(2)}"/>`;
    }
    const layers = opts.layers.map(([base, amp, color, freq, phase]) => ({ f: ridge(h * base, amp, freq, phase), color }));
    let body = '';
    layers.forEach((l, i) => {
        body += layer(l.f, l.color);
        if (opts.extra?.[i]) body += opts.extra[i](l.f, { w, h, block, rand, snap });
    });
    let rain = '';
    for (let i = 0; i < (opts.rain ?? 0); i++) {
        const x = Math.round(rand() * w);
        const y = Math.round(rand() * h);
        rain += `<rect x="${x}" y="${y}" width="2" height="${18 + Math.round(rand() * 26)}" fill="#b8c7dc" opacity="${(0.12 + rand() * 0.22).toFixed(2)}" transform="rotate(12 ${x} ${y})"/>`;
    }
    return `<svg xmlns="http://www.w3.org/2000/svg" width="${w}" height="${h}" viewBox="0 0 ${w} ${h}">
  <defs>
    <linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">
      ${opts.sky.map(([o, c]) => `<stop offset="${o}" stop-color="${c}"/>`).join('')}
    </linearGradient>
    <radialGradient id="glow" cx="${opts.glow[0]}" cy="${opts.glow[1]}" r="0.45">
      <stop offset="0" stop-color="${opts.glow[2]}" stop-opacity="0.45"/><stop offset="1" stop-color="${opts.glow[2]}" stop-opacity="0"/>
    </radialGradient>
    <linearGradient id="mist" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#000" stop-opacity="0"/><stop offset="1" stop-color="${opts.mist}" stop-opacity="0.5"/>
    </linearGradient>
  </defs>
  <rect width="${w}" height="${h}" fill="url(#sky)"/>
  ${stars}
  <rect width="${w}" height="${h}" fill="url(#glow)"/>
  ${opts.sun ?? ''}
  ${body}
  <rect y="${h * 0.55}" width="${w}" height="${h * 0.45}" fill="url(#mist)"/>
  ${rain}
</svg>`;
}

// A lattice watchtower standing on a ridge at x, with a lit cabin.
const tower = (x) => (f, { block }) => {
    const g = f(x) ;
    const top = g - block * 14;
    let s = '';
    for (let y = top + block * 3; y < g; y += block * 2) {
        s += `<path d="M${x} ${y} L${x + block * 4} ${y + block * 2} M${x + block * 4} ${y} L${x} ${y + block * 2}" stroke="#0b0f14" stroke-width="6"/>`;
    }
    s += `<rect x="${x - 4}" y="${top + block * 3}" width="10" height="${g - top - block * 3}" fill="#0b0f14"/>`;
    s += `<rect x="${x + block * 4 - 6}" y="${top + block * 3}" width="10" height="${g - top - block * 3}" fill="#0b0f14"/>`;
    s += `<rect x="${x - block}" y="${top}" width="${block * 6}" height="${block * 3}" fill="#0b0f14"/>`;
    s += `<rect x="${x - block * 1.5}" y="${top - block}" width="${block * 7}" height="${block}" fill="#0b0f14"/>`;
    s += `<rect x="${x + block}" y="${top + block}" width="${block * 2}" height="${block}" fill="#f2b84b" opacity="0.9"/>`;
    s += `<path d="M${x + block * 2} ${top + block} L${x - block * 22} ${top + block * 9} L${x - block * 18} ${top + block * 13} Z" fill="#f6e3a8" opacity="0.07"/>`;
    return s;
};

// Low bunkers and a fence with a few lit windows.
const outpost = (x0, count) => (f, { block, rand }) => {
    let s = '';
    let x = x0;
    for (let i = 0; i < count; i++) {
        const wdt = block * (5 + Math.round(rand() * 4));
        const hgt = block * (3 + Math.round(rand() * 3));
        const g = f(x);
        s += `<rect x="${x}" y="${g - hgt}" width="${wdt}" height="${hgt + block}" fill="#10151b"/>`;
        s += `<rect x="${x - block / 2}" y="${g - hgt - block / 2}" width="${wdt + block}" height="${block / 2}" fill="#161d25"/>`;
        if (rand() < 0.8) s += `<rect x="${x + block}" y="${g - hgt + block}" width="${block}" height="${block / 2}" fill="#f0a94a" opacity="0.85"/>`;
        if (i === 1) s += `<rect x="${x + wdt / 2}" y="${g - hgt - block * 5}" width="4" height="${block * 5}" fill="#10151b"/><rect x="${x + wdt / 2 + 4}" y="${g - hgt - block * 5}" width="${block * 1.5}" height="${block}" fill="#7a2a22"/>`;
        x += wdt + block * (2 + Math.round(rand() * 3));
    }
    for (let fx = 0; fx < x0 + 40 * block; fx += block * 2) {
        s += `<rect x="${fx}" y="${f(fx) - block * 1.5}" width="4" height="${block * 1.5}" fill="#0e1318"/>`;
    }
    s += `<path d="M0 ${f(0) - block} ${Array.from({ length: 60 }, (_, i) => `L${i * block * 2} ${f(i * block * 2) - block}`).join(' ')}" stroke="#0e1318" stroke-width="2" fill="none"/>`;
    return s;
};

// Blocky pines along a ridge.
const pines = (every, color) => (f, { w, block, rand }) => {
    let s = '';
    for (let x = 20; x < w; x += every + Math.round(rand() * every)) {
        const g = f(x);
        const hgt = 3 + Math.round(rand() * 3);
        s += `<rect x="${x + block}" y="${g - block * 2}" width="${block}" height="${block * 2}" fill="#130f0c"/>`;
        for (let i = 0; i < hgt; i++) {
            const wdt = Math.max(1, hgt - i);
            s += `<rect x="${x + block * (1.5 - wdt / 2)}" y="${g - block * (3 + i)}" width="${block * wdt}" height="${block}" fill="${color}"/>`;
        }
    }
    return s;
};

// A river winding through the valley floor.
const river = (f, { w, h, block }) => {
    let d = '';
    for (let x = 0; x <= w; x += block) {
        const y = Math.round((h * 0.86 + Math.sin(x * 0.004) * 30) / block) * block;
        d += `${x === 0 ? 'M' : 'L'}${x} ${y} L${x + block} ${y} `;
    }
    return `<path d="${d}" stroke="#3d5a7a" stroke-width="${block * 1.5}" fill="none" opacity="0.7"/>`;
};

const SCENES = {
    'bg-hero-watchtower.png': {
        seed: 11,
        stars: 140,
        sky: [[0, '#070b16'], [0.55, '#17233d'], [1, '#33415c']],
        glow: [0.78, 0.18, '#d6e0ff'],
        sun: `<rect x="1180" y="140" width="80" height="80" fill="#e8ecf7"/><rect x="1196" y="160" width="20" height="20" fill="#cfd6e6"/>`,
        mist: '#0c1220',
        layers: [
            [0.5, 70, '#233150', 0.003, 0.2],
            [0.62, 60, '#1a2738', 0.0045, 2.4],
            [0.74, 40, '#142a1d', 0.006, 3.6],
            [0.88, 18, '#0f1f15', 0.009, 1.1],
        ],
        extra: { 1: tower(1040), 2: pines(70, '#0c1f13') },
    },
    'bg-deploy-outpost.png': {
        seed: 29,
        stars: 60,
        sky: [[0, '#120a0a'], [0.5, '#3a1f1a'], [0.8, '#7a3b22'], [1, '#a65a2c']],
        glow: [0.65, 0.62, '#ffb36b'],
        mist: '#1a0d08',
        layers: [
            [0.58, 50, '#3b2620', 0.0028, 1.3],
            [0.7, 30, '#231915', 0.004, 0.4],
            [0.84, 12, '#150f0d', 0.007, 2.2],
        ],
        extra: { 1: outpost(520, 4), 2: pines(110, '#120d0a') },
    },
    'bg-deploy-valley.png': {
        seed: 47,
        stars: 30,
        sky: [[0, '#0b1a24'], [0.5, '#1f4051'], [1, '#6e8f8c']],
        glow: [0.3, 0.3, '#e6f2ff'],
        mist: '#0b1a1f',
        layers: [
            [0.42, 110, '#2a4556', 0.0022, 0.9],
            [0.56, 80, '#20384a', 0.0035, 2.9],
            [0.7, 50, '#1b3a26', 0.005, 1.7],
            [0.9, 20, '#132a1b', 0.008, 0.3],
        ],
        extra: { 2: pines(55, '#112a18'), 3: river },
    },
    'bg-deploy-rain.png': {
        seed: 83,
        stars: 0,
        rain: 420,
        sky: [[0, '#0d1014'], [0.6, '#232a33'], [1, '#3a434d']],
        glow: [0.5, 0.1, '#9fb0c4'],
        mist: '#11151a',
        layers: [
            [0.55, 60, '#252d37', 0.003, 2.1],
            [0.68, 40, '#1a2128', 0.0045, 0.8],
            [0.82, 20, '#12181d', 0.007, 2.7],
        ],
        extra: { 1: tower(260), 2: pines(80, '#0e1512') },
    },
};

// The product title in a stencil cut, on a transparent background.
function titleSvg(fontData) {
    return `<svg xmlns="http://www.w3.org/2000/svg" width="1024" height="300" viewBox="0 0 1024 300">
  <defs>
    <style>@font-face { font-family: 'Title'; src: url(data:font/woff2;base64,${fontData}) format('woff2'); font-weight: 700; }</style>
    <linearGradient id="ink" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#ffffff"/><stop offset="1" stop-color="#b9bec8"/>
    </linearGradient>
    <mask id="stencil">
      <rect width="1024" height="300" fill="#fff"/>
      <rect x="0" y="198" width="1024" height="6" fill="#000"/>
    </mask>
  </defs>
  <text x="8" y="66" font-family="Title" font-weight="700" font-size="44" letter-spacing="22" fill="#d9dde4">PROJECT</text>
  <rect x="8" y="84" width="150" height="6" fill="#d9dde4"/>
  <text x="0" y="270" font-family="Title" font-weight="700" font-size="178" letter-spacing="2" fill="url(#ink)" mask="url(#stencil)">QUORVANE</text>
</svg>`;
}

// A faint technical texture behind the progress panel.
function panelTextureSvg(w, h) {
    let seed = 5;
    const rand = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
    let s = '';
    for (let x = 0; x < w; x += 16) s += `<rect x="${x}" y="0" width="1" height="${h}" fill="#fff" opacity="0.05"/>`;
    for (let y = 0; y < h; y += 16) s += `<rect x="0" y="${y}" width="${w}" height="1" fill="#fff" opacity="0.05"/>`;
    for (let i = 0; i < 60; i++) {
        s += `<rect x="${Math.round(rand() * w / 16) * 16}" y="${Math.round(rand() * h / 16) * 16}" width="16" height="16" fill="#fff" opacity="${(0.02 + rand() * 0.05).toFixed(3)}"/>`;
    }
    s += `<path d="M${w - 90} 0 L${w} 90" stroke="#fff" stroke-width="10" opacity="0.06"/><path d="M${w - 60} 0 L${w} 60" stroke="#fff" stroke-width="10" opacity="0.06"/>`;
    return `<svg xmlns="http://www.w3.org/2000/svg" width="${w}" height="${h}" viewBox="0 0 ${w} ${h}">${s}</svg>`;
}


function titleFont() {
    const file = new URL('../node_modules/@fontsource/space-grotesk/files/space-grotesk-latin-700-normal.woff2', import.meta.url);
    return readFileSync(file).toString('base64');
}

const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu'],
});
try {
    const page = await browser.newPage();
    const shots = [
        ['logo.png', logoSvg(512, false), 512, 512],
        ['logo-192.png', logoSvg(192, false), 192, 192],
        ['favicon-32.png', logoSvg(32, true), 32, 32],
        ['minecraft-landscape.png', landscapeSvg(1600, 1000), 1600, 1000],
        ...Object.entries(SCENES).map(([name, opts]) => [name, sceneSvg(1600, 1000, opts), 1600, 1000]),
        ['title-stencil.png', titleSvg(titleFont()), 1024, 300],
        ['tex-ops-panel.png', panelTextureSvg(512, 256), 512, 256],
    ];
    // Names given on the command line limit the run to those files.
    const only = process.argv.slice(2);
    for (const [name, svg, w, h] of shots) {
        if (only.length && !only.includes(name)) continue;
        await page.setViewportSize({ width: w, height: h });
        await page.setContent(`<html><body style="margin:0;background:transparent">${svg}</body></html>`);
        await page.screenshot({ path: join(out, name), omitBackground: true, clip: { x: 0, y: 0, width: w, height: h } });
    }
} finally {
    await browser.close();

}
