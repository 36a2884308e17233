// PLACEHOLDER: the administration panel (overview, users, sessions, news) goes here.
export {};
