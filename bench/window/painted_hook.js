// Run in the launcher's page by the test build's page driver: answers once the page has drawn
// (two animation frames after its load), then once the home screen is shown.
const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
if (phase !== 'start') return null;
await frames();
const painted = Math.round(performance.timeOrigin + performance.now());
for (let i = 0; i < 600 && !document.querySelector('[data-testid="home-screen"]'); i++) {
    await new Promise((r) => setTimeout(r, 100));
}
return { painted, home: document.querySelector('[data-testid="home-screen"]') !== null };
