// PLACEHOLDER: the key-binding editor of the Controls tab goes here.
export {};
