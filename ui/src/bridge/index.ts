export * from './core';
export * from './commands';
export * from './session';
export type * from './types';
