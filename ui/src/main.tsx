import '@fontsource/source-sans-3/latin-400.css';
import '@fontsource/source-sans-3/latin-500.css';
import '@fontsource/source-sans-3/latin-600.css';
import '@fontsource/source-sans-3/latin-700.css';
import '@fontsource/source-sans-3/cyrillic-400.css';
import '@fontsource/source-sans-3/cyrillic-500.css';
import '@fontsource/source-sans-3/cyrillic-600.css';
import '@fontsource/source-sans-3/cyrillic-700.css';
import '@fontsource/space-grotesk/latin-500.css';
import '@fontsource/space-grotesk/latin-600.css';
import '@fontsource/space-grotesk/latin-700.css';
import '@fontsource/geist-mono/latin-400.css';
import './styles/theme.css';
import './styles/frame.css';
import './styles/controls.css';
import './styles/screens.css';

import { createRoot } from 'react-dom/client';
import { installEventSink } from './bridge';
import { AppRoot, installSteppedMotion, scheduleSplashFadeOut } from './frame';
import { I18nProvider } from './i18n';
import { UiSoundsProvider } from './sound';

installEventSink();
installSteppedMotion();

const mount = document.getElementById('root');
if (mount) {
    createRoot(mount).render(
        <I18nProvider>
            <UiSoundsProvider>
                <AppRoot />
            </UiSoundsProvider>
        </I18nProvider>,
    );
    scheduleSplashFadeOut();
}
