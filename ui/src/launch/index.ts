// PLACEHOLDER: the launch error panel, the crash dialog and the disk-space dialog go here.
export {};
