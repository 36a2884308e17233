// A peer announces itself with one JSON line on stdout once it listens; tests read that line to
// learn the ports. Peers bind 127.0.0.1 only and stop when stdin closes (the test ended).
export function announce(info) {
  process.stdout.write(JSON.stringify(info) + '\n');
}

export function exitWhenParentGoes(cleanup = () => {}) {
  process.stdin.resume();
  process.stdin.on('end', () => {
    cleanup();
    process.exit(0);
  });
}
