// Addresses of the project's web site that appear inside interface texts (written without a scheme).
export const SITE_HOST: string = __SITE_HOST__;
export const DOWNLOAD_PAGE_ADDRESS = `${SITE_HOST}/download`;
export const INSTALLER_ADDRESS = `${SITE_HOST}/download/${__INSTALLER_FILE__}`;
