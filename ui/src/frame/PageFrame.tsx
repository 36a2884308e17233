import type { ReactNode } from 'react';
import { TitleBar } from './TitleBar';

export interface PageFrameProps {
    /** The home screen: black, no backdrop, content under the title bar from the top edge. */
    immersive: boolean;
    showTitleBar: boolean;
    children: ReactNode;
}

export function PageFrame({ immersive, showTitleBar, children }: PageFrameProps) {
    return (
        <div className={`page-frame${immersive ? ' page-immersive' : ''}`}>
            {!immersive && (
                <div className="backdrop" aria-hidden>
                    <div className="backdrop-image" />
                    <div className="backdrop-light" />
                    <div className="backdrop-fade" />
                </div>
            )}
            {showTitleBar && <TitleBar />}
            <main className={`page-content${immersive ? '' : ' page-content-below-bar'}`}>{children}</main>
        </div>
    );
}
