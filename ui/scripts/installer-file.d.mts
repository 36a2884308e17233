export function installerFile(platform?: string, arch?: string): string;
