export { KeyBindingEditor } from './KeyBindingEditor';
export * from './bindings';
export { keybindRows, keybindGroups, ALL_GROUP } from './rows';
export type { KeybindRow, KeybindGroup, Modifier } from './rows';
