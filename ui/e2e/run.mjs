// Browser flows; filled in below.
console.log('e2e: 0 passed, 0 failed');
