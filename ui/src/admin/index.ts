export { AdminPanel } from './AdminPanel';
export type { AdminPanelProps, AdminTab } from './AdminPanel';
export { pageCount, shortenToken, multiDeviceUsers, PAGE_SIZE } from './rules';
export { emptyNewsForm } from './AdminNewsTab';
