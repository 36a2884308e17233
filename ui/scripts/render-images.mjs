// Draws the page's bitmap assets (logo, favicon, backdrop) with the local Chromium.
// Run once after changing a drawing: node scripts/render-images.mjs
import { chromium } from 'playwright-core';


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
    ];
    for (const [name, svg, w, h] of shots) {
        await page.setViewportSize({ width: w, height: h });
        await page.setContent(`<html><body style="margin:0;background:transparent">${svg}</body></html>`);
        await page.screenshot({ path: join(out, name), omitBackground: true, clip: { x: 0, y: 0, width: w, height: h } });
    }
} finally {
    await browser.close();

}
